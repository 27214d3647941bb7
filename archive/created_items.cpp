#include "archive/created_items.h"

#include <cstring>
#include <new>

#include "platform/file_system.h"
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

// Pops and releases the head.
void ReleaseHead(CreatedItem*& head) {
  CreatedItem* item = head;
  head = item->next;
  ReleasePath(item->path);
  ReleasePath(item->movedAside);
  item->~CreatedItem();
  HeapFree(item);
}

}  // namespace

Result PushCreatedItem(CreatedItem*& head, const std::string& path, bool isDirectory,
                       bool existedBefore) {
  void* block = HeapAllocZeroed(sizeof(CreatedItem));
  char* copy = block ? CopyPath(path) : nullptr;
  if (!copy) {
    HeapFree(block);
    return kResultOutOfMemory;
  }
  CreatedItem* item = new (block) CreatedItem;
  item->path = copy;
  item->isDirectory = isDirectory;
  item->existedBefore = existedBefore;
  item->next = head;
  head = item;
  return kResultOk;
}

Result PushReplacedFile(CreatedItem*& head, const std::string& path,
                        const std::string& movedAside) {
  char* aside = CopyPath(movedAside);
  if (!aside) return kResultOutOfMemory;
  const Result r = PushCreatedItem(head, path, false);
  if (r != kResultOk) {
    ReleasePath(aside);
    return r;
  }
  head->movedAside = aside;
  return kResultOk;
}

void RollbackCreatedItems(CreatedItem*& head) {
  while (head) {
    const CreatedItem& item = *head;
    if (item.isDirectory) {
      if (!item.existedBefore) FsRemoveDirectory(item.path);
    } else {
      FsDeleteFile(item.path);
      if (item.movedAside) FsRenameFile(item.movedAside, item.path);
    }
    ReleaseHead(head);
  }
}

void KeepCreatedItems(CreatedItem*& head) {
  while (head) {
    if (head->movedAside) FsDeleteFile(head->movedAside);
    ReleaseHead(head);
  }
}

}  // namespace krv
