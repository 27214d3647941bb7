// How the stages of an extraction report through its callback.
#pragma once
#include "archive/extraction_state.h"

namespace krv {

// Raises an event; a non-zero answer becomes the state's error.
Result RaiseEvent(ExtractionState& state, ExtractEvent& event);
// Stores code as the result and raises Error (path, code, failure); the
// answer is ignored.
void FailExtraction(ExtractionState& state, Result code, const char* path,
                    ExtractFailure failure = ExtractFailure::Entry);

}  // namespace krv
