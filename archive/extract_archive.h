// The extraction engine: archive payload in, directories and files out.
#pragma once
#include <string>

#include "archive/created_items.h"
#include "archive/extraction_state.h"

namespace krv {

// Before the call the trailer is loaded, the key verified, outputDir ends in
// a backslash (its '/' are turned into backslashes here, in place) and
// `created` holds the output directory. Returns 0 or the first failure; the
// list then names everything recorded so far, newest first. The last event
// is always a Progress event with done = total = payloadLength.
Result ExtractArchive(const ArchiveTrailer& trailer, const Cast5KeySchedule* archiveKey,
                      CreatedItem*& created, const std::string& archivePath,
                      std::string& outputDir, ExtractCallback callback, void* context);

}  // namespace krv
