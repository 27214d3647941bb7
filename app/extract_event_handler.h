// The extraction callback of the archive run: the policy for output files
// that already exist, and one message for every entry that fails.
#pragma once
#include <cstdint>
#include <vector>

#include "app/result_output.h"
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
  // Listing, testing, --include and --verbose: the lines (null when none
  // are due), one flag per --include pattern once it took an entry, and the
  // entries taken so far.
  ResultOutput* output = nullptr;
  std::size_t outputDirLength = 0;  // stripped from a path for --verbose
  std::vector<bool> matched;
  bool fileAnnounced = false;  // --verbose: the current file's line is out
  std::uint64_t files = 0;
  std::uint64_t directories = 0;
  std::uint64_t bytes = 0;
};

// "N files, M directories, B bytes".
std::string TallyText(const ExtractEventContext& run);

// context is an ExtractEventContext. Creating: an entry that no --include
// pattern takes is passed over (skipEntry); listing and testing count every
// entry taken and pass over it too, the listing printing its line (a file
// whose size is below -1 at FileEnded, when its size is known), and an
// unsafe path (refused) is listed as it is; --verbose prints a directory
// here and a file once its ChooseOutput is answered with a write. Once a request to stop arrived (Ctrl-C,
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
