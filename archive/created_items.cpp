#include "archive/created_items.h"

#include <cstring>
#include <new>

#include "platform/contained_path.h"
#include "platform/heap.h"

namespace krv {
namespace {

char* CopyPath(const std::string& path) {
  char* copy = static_cast<char*>(HeapAllocZeroed(path.size() + 1));
  if (copy) std::memcpy(copy, path.c_str(), path.size() + 1);
  return copy;
}

void ReleasePath(char* path) {
  if (!path) return;
  SecureWipe(path, std::strlen(path) + 1);
  HeapFree(path);
}

// Pops the head and hands it back.
CreatedItem* Pop(CreatedItem*& head) {
  CreatedItem* item = head;
  head = item->next;
  item->next = nullptr;
  return item;
}

void Release(CreatedItem* item) {
  ReleasePath(item->path);
  ReleasePath(item->newPath);
  ReleasePath(item->asidePath);
  item->~CreatedItem();
  HeapFree(item);
}

std::string Base(const CreatedItem& item) { return std::string(item.path, item.baseLength); }
std::string Relative(const char* full, const CreatedItem& item) {
  return std::string(full + item.baseLength);
}
// The last component of a full path.
std::string Name(const char* full) {
  const char* slash = std::strrchr(full, '\\');
  return slash ? slash + 1 : full;
}

// Undoes one item; false when a replaced original could not be put back.
bool Undo(const CreatedItem& item) {
  const std::string base = Base(item);
  switch (item.kind) {
    case ItemKind::KeptDirectory:
      return true;
    case ItemKind::Directory:
      ContainedRemoveDirectory(base, Relative(item.path, item));
      return true;
    case ItemKind::File:
      ContainedDeleteFile(base, Relative(item.path, item));
      return true;
    case ItemKind::PendingFile:
      ContainedDeleteFile(base, Relative(item.newPath, item));
      return true;
    case ItemKind::ReplacedFile:
      // One rename over the new content: the name is never missing.
      return ContainedRestore(base, Relative(item.path, item), Name(item.asidePath));
  }
  return true;
}

// An older replacement of `path` has just brought the true original back:
// what newer ones that could not be undone kept aside is only this run's own
// earlier content, so it goes, and so do their records.
void DropSupersededAsides(CreatedItem*& list, const char* path) {
  for (CreatedItem** link = &list; *link;) {
    if (std::strcmp((*link)->path, path) == 0) {
      CreatedItem* item = *link;
      *link = item->next;
      ContainedDeleteFile(Base(*item), Relative(item->asidePath, *item));
      Release(item);
    } else {
      link = &(*link)->next;
    }
  }
}

}  // namespace

Result PushCreatedItem(CreatedItem*& head, const std::string& base, const std::string& relative,
                       ItemKind kind) {
  void* block = HeapAllocZeroed(sizeof(CreatedItem));
  char* copy = block ? CopyPath(base + relative) : nullptr;
  if (!copy) {
    HeapFree(block);
    return kResultOutOfMemory;
  }
  CreatedItem* item = new (block) CreatedItem;
  item->path = copy;
  item->baseLength = base.size();
  item->kind = kind;
  item->next = head;
  head = item;
  return kResultOk;
}

Result PushReplacement(CreatedItem*& head, const std::string& base, const std::string& relative,
                       const std::string& newName, const std::string& asideName) {
  const std::size_t slash = relative.rfind('\\');
  const std::string dir = base + (slash == std::string::npos ? "" : relative.substr(0, slash + 1));
  char* newPath = CopyPath(dir + newName);
  char* asidePath = newPath ? CopyPath(dir + asideName) : nullptr;
  const Result r = asidePath ? PushCreatedItem(head, base, relative, ItemKind::PendingFile)
                             : kResultOutOfMemory;
  if (r != kResultOk) {
    ReleasePath(newPath);
    ReleasePath(asidePath);
    return r;
  }
  head->newPath = newPath;
  head->asidePath = asidePath;
  return kResultOk;
}

CreatedItem* RollbackCreatedItems(CreatedItem*& head) {
  CreatedItem* unrestored = nullptr;
  while (head) {
    CreatedItem* item = Pop(head);
    if (Undo(*item)) {
      if (item->kind == ItemKind::ReplacedFile) DropSupersededAsides(unrestored, item->path);
      Release(item);
    } else {
      // Newest first in, so the oldest ends first in the returned list.
      item->next = unrestored;
      unrestored = item;
    }
  }
  return unrestored;
}

void KeepCreatedItems(CreatedItem*& head) {
  while (head) {
    CreatedItem* item = Pop(head);
    if (item->kind == ItemKind::ReplacedFile)
      ContainedDeleteFile(Base(*item), Relative(item->asidePath, *item));
    Release(item);
  }
}

void ReleaseCreatedItems(CreatedItem*& head) {
  while (head) Release(Pop(head));
}

}  // namespace krv
