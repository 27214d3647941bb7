// The extraction callback of the archive run: the policy for output files
// that already exist, and one message for every entry that fails.
#pragma once
#include "archive/extraction_state.h"

namespace krv {

// context is the run's ReaderOptions. ChooseOutput: a new path, or any path
// with --overwrite, is taken as proposed; an existing one stops the run with
// kResultFileExists in console mode (and where there are no dialogs), or goes
// to the save-as prompt (kResultUserCancel when cancelled). Error: "Error
// decoding file <path>". Everything else: 0.
Result HandleExtractEvent(ExtractEvent& event, void* context);

}  // namespace krv
