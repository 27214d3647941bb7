// Creates the directories of a relative path below a base directory.
#pragma once
#include <string>

#include "base/result_codes.h"
#include "archive/created_items.h"

namespace krv {

// For base D:\out\ and a\b\c: D:\out\a, D:\out\a\b, D:\out\a\b\c, in this
// order; empty components are skipped; nothing below the base is followed
// if it is a link. Every directory actually created is recorded in
// `created`, so a rollback can take it away again; existing ones are not.
// kResultCantCreateFile when a directory can be neither created nor found
// as a real directory (a file, a link, a fault); kResultOutOfMemory when one
// could not be recorded (it is removed again). On failure `failed` names the
// directory concerned.
Result MakeDirectories(const std::string& base, const std::string& relative,
                       CreatedItem*& created, std::string& failed);

}  // namespace krv
