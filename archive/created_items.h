// Everything an extraction puts on disk, newest first, so that a failed run
// can leave the disk exactly as it found it.
#pragma once
#include <string>

#include "base/result_codes.h"

namespace krv {

struct CreatedItem {
  char* path = nullptr;  // heap copy, wiped before release
  bool isDirectory = false;
  // A directory that was there before the run (the output directory): the
  // rollback leaves it alone.
  bool existedBefore = false;
  // A file that replaced an existing one: where the old file was moved
  // aside (heap copy), or null.
  char* movedAside = nullptr;
  CreatedItem* next = nullptr;
};

// Records one item at the head. kResultOutOfMemory when no record could be
// made (the list is unchanged).
Result PushCreatedItem(CreatedItem*& head, const std::string& path, bool isDirectory,
                       bool existedBefore = false);
// Same, for a file written where an existing file was moved aside.
Result PushReplacedFile(CreatedItem*& head, const std::string& path,
                        const std::string& movedAside);

// After a failure: newest first, deletes created files and removes created
// directories, moves replaced files back, leaves directories that existed
// before; then releases the list.
void RollbackCreatedItems(CreatedItem*& head);
// After a success: deletes the moved-aside copies and releases the list; the
// extracted items stay.
void KeepCreatedItems(CreatedItem*& head);

}  // namespace krv
