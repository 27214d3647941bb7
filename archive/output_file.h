// Output files that a rollback can undo and a crash cannot lose: a new file
// is created exclusively and written in place; a file that replaces an
// existing one is written to a temporary name beside it and takes the
// original's place only once it is complete on disk.
#pragma once
#include <string>

#include "base/result_codes.h"
#include "archive/created_items.h"
#include "platform/file_system.h"

namespace krv {

// Opens target for binary writing and records it in `created` (the head is
// then its item). Below outputDir nothing is followed that is a link; a
// target elsewhere (chosen in the save-as prompt) is trusted up to its own
// directory. An existing file is not touched yet: the content goes to
// "<name>.~krv-new-<tag>" in its directory, created with the original's
// permission bits, and the original is to become "<name>.~krv-aside-<tag>"
// (the name cut short where the longer name would not fit). The original's
// own spelling is kept (Windows matches names case-blind).
// kResultCantCreateFile: nothing can be created there (a link, a special
// file or a directory in the way, a missing parent, a fault; *blocked, when
// given, tells whether a link or special file was in the target's place);
// kResultOutOfMemory: no record could be made. Either way nothing of the
// attempt remains.
Result OpenOutputFile(const std::string& outputDir, const std::string& target,
                      CreatedItem*& created, File& file, bool* blocked = nullptr);
// Closes the file of `item`; a replacement is first flushed to the disk,
// then put in place of the original, which stays under its aside name until
// the run ends. kResultCantCreateFile when any step fails (the item still
// tells the rollback what to undo).
Result FinishOutputFile(CreatedItem& item, File& file);

}  // namespace krv
