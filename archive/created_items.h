// Everything an extraction puts on disk, newest first, so that a failed run
// can leave the disk as it found it, and say where an original is when it
// cannot be put back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result_codes.h"

namespace krv {

enum class ItemKind : std::uint8_t {
  KeptDirectory,  // there before the run (the output directory): left alone
  Directory,      // made by the run
  File,           // a new file (nothing was there before)
  // The new content of a file that replaces an existing one, still under
  // its temporary name (newPath); the original is untouched.
  PendingFile,
  // The new content is in place; the original is under asidePath.
  ReplacedFile,
};

struct CreatedItem {
  // base + relative, the base being the trusted directory that every
  // operation on the item starts from; heap copies, wiped before release.
  char* path = nullptr;
  std::size_t baseLength = 0;
  ItemKind kind = ItemKind::File;
  // For PendingFile and ReplacedFile: the temporary name of the new content
  // and the name the original gets, both full paths in the same directory.
  char* newPath = nullptr;
  char* asidePath = nullptr;
  CreatedItem* next = nullptr;
};

// Records one item at the head. kResultOutOfMemory when no record could be
// made (the list is unchanged).
Result PushCreatedItem(CreatedItem*& head, const std::string& base, const std::string& relative,
                       ItemKind kind);
// Records a PendingFile: `relative` is the original, newName and asideName
// are names in its directory.
Result PushReplacement(CreatedItem*& head, const std::string& base, const std::string& relative,
                       const std::string& newName, const std::string& asideName);

// After a failure: newest first, deletes created files and removes created
// directories, puts replaced originals back, leaves directories that existed
// before; then releases the list. Returns the replaced files whose original
// could not be put back (it is under asidePath), oldest first, for the final
// message; release them with ReleaseCreatedItems.
CreatedItem* RollbackCreatedItems(CreatedItem*& head);
// After a success: deletes the originals kept aside and releases the list;
// the extracted items stay.
void KeepCreatedItems(CreatedItem*& head);
// Releases a list without touching the disk.
void ReleaseCreatedItems(CreatedItem*& head);

}  // namespace krv
