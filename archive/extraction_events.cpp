/*
 * Reports through the run's callback: RaiseEvent lets a non-zero answer stop the run, while
 * FailExtraction stores a failure first and ignores the answer.
 */
#include "archive/extraction_events.h"

namespace krv {

Result RaiseEvent(ExtractionState& state, ExtractEvent& event) {
  const Result answer = state.callback(event, state.context);
  if (answer != kResultOk && state.error == kResultOk) state.error = answer;
  return answer;
}

void FailExtraction(ExtractionState& state, Result code, const char* path,
                    ExtractFailure failure) {
  // Only the first code is kept, so a later failure never replaces the one that stopped the run.
  if (state.error == kResultOk) state.error = code;
  ExtractEvent event;
  event.kind = ExtractEventKind::Error;
  event.path = path;
  event.code = code;
  event.failure = failure;
  state.callback(event, state.context);
}

}  // namespace krv
