// Obtaining the archive key: from the command-line passphrase, or through
// the passphrase dialog.
#pragma once
#include <string>

#include "base/result_codes.h"
#include "archive/trailer.h"
#include "crypto/cast5.h"

namespace krv {

// passphrase given: checked once (0, kResultBadPassphrase or
// kResultOutOfMemory), no dialog, and outputDir untouched. Null: the
// passphrase dialog asks and checks; its result is returned as it is, and the
// directory it leaves, if any, replaces outputDir. *keySlot holds the key on success
// (free it with FreeArchiveKey) and is null otherwise.
Result AcquireArchiveKey(const ArchiveTrailer& trailer, Cast5KeySchedule** keySlot,
                         const char* passphrase, std::string& outputDir);

}  // namespace krv
