#include "app/archive_run.h"

#include "app/messages.h"

namespace krv {

// Extraction is not wired in yet: report it and fail.
Result RunArchive(ReaderOptions& options, std::string&, std::string&, const char*) {
  ShowErrorMessage(options, "Extraction is not available in this build.\n");
  return kResultBadParams;
}

}  // namespace krv
