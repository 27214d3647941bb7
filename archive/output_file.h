// Opening an output file so that a rollback can undo it, also when it
// replaces an existing file.
#pragma once
#include <string>

#include "base/result_codes.h"
#include "archive/created_items.h"
#include "platform/file_system.h"

namespace krv {

// Opens target for binary writing and records it in `created`. An existing
// file is first moved aside to a fresh name in the same directory and
// recorded with the new one, so a rollback can put it back.
// kResultCantCreateFile: the file could not be opened or the old one could
// not be moved aside (the old file is back in place); kResultOutOfMemory: no
// record could be made (nothing of the attempt remains).
Result OpenOutputFile(const std::string& target, CreatedItem*& created, File& file);

}  // namespace krv
