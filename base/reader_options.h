// The switches of the command line; the record's address travels with
// every message and, as the callback context, through the extraction.
#pragma once
#include <string>
#include <vector>

namespace krv {

// What happens to the entries read: written, or only listed or checked.
enum class RunMode { Extract, List, Test };

struct ReaderOptions {
  bool overwrite = false;  // --overwrite
  bool noGui = false;      // --no-gui
  bool verbose = false;    // --verbose
  RunMode mode = RunMode::Extract;  // --list, --test
  // --include patterns in the archive's code page; empty takes every entry.
  std::vector<std::string> includes;
};

}  // namespace krv
