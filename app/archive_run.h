// The archive run: from an accepted command line to the extracted files.
#pragma once
#include <string>

#include "base/reader_options.h"
#include "base/result_codes.h"

namespace krv {

// passphrase: the copy from the command line, or null. outputDir may be
// replaced (current directory, passphrase dialog).
Result RunArchive(ReaderOptions& options, std::string& archivePath,
                  std::string& outputDir, const char* passphrase);

}  // namespace krv
