// The two switches of the command line; the record's address travels with
// every message and, as the callback context, through the extraction.
#pragma once

namespace krv {

struct ReaderOptions {
  bool overwrite = false;  // --overwrite
  bool noGui = false;      // --no-gui
};

}  // namespace krv
