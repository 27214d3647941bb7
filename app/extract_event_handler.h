// The extraction callback of the archive run: the policy for output files
// that already exist, and one message for every entry that fails.
#pragma once
#include "base/reader_options.h"
#include "archive/extraction_state.h"
#include "ui/gui.h"

namespace krv {

// What the archive run hands the callback: its switches, and the progress
// display of a GUI run (null in console mode).
struct ExtractEventContext {
  const ReaderOptions* options = nullptr;
  ExtractionProgress* progress = nullptr;
  bool overwriteAll = false;  // answered "overwrite all" to the question
};

// context is an ExtractEventContext. Once a request to stop arrived (Ctrl-C,
// SIGTERM, SIGHUP), every event but Error answers kResultUserCancel. Progress: the display is updated, and
// its Cancel button stops the run with kResultUserCancel. ChooseOutput: a new path, or any path
// with --overwrite, is taken as proposed; an existing one stops the run with
// kResultFileExists in console mode (and where there are no dialogs), or goes
// to the question (kResultUserCancel when cancelled; a skip passes over the
// entry; "overwrite all" takes every later existing path as proposed). Error: one
// message naming the path and what failed there ("Error decoding file
// <path>" for an entry). Everything else: 0.
Result HandleExtractEvent(ExtractEvent& event, void* context);

}  // namespace krv
