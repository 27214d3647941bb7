// The extraction engine: archive payload in, directories and files out.
#pragma once
#include <string>

#include "archive/created_items.h"
#include "archive/extraction_state.h"
#include "archive/sector_prefetcher.h"

namespace krv {

// Before the call the trailer is loaded, the key verified, outputDir ends in
// a backslash (its '/' are turned into backslashes here, in place) and
// `created` holds the output directory. Returns 0 or the first failure; the
// list then names everything recorded so far, newest first. The last event
// is always a Progress event with done = total = payloadLength. Every event
// is raised on the calling thread; `reading` only chooses where sectors are
// read and deciphered, and `engine` which decompressor runs, never what the
// extraction does.
Result ExtractArchive(const ArchiveTrailer& trailer, const Cast5KeySchedule* archiveKey,
                      CreatedItem*& created, const std::string& archivePath,
                      std::string& outputDir, ExtractCallback callback, void* context,
                      SectorReading reading = SectorReading::Auto,
                      InflateEngine engine = kDefaultInflateEngine);

}  // namespace krv
