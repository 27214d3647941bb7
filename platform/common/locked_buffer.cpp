#include "platform/locked_buffer.h"

#include "platform/heap.h"
#include "platform/memory_lock.h"

namespace krv {

LockedBuffer::LockedBuffer(std::size_t size) {
  data_ = static_cast<char*>(PageAlloc(size));
  if (!data_) return;
  size_ = size;
  // A lock the system refuses (a low RLIMIT_MEMLOCK) still leaves a wiped
  // buffer of its own, as the memory context does.
  locked_ = LockPages(data_, size_);
}

LockedBuffer::~LockedBuffer() {
  if (!data_) return;
  SecureWipe(data_, size_);
  if (locked_) UnlockPages(data_, size_);
  PageFree(data_, size_);
}

}  // namespace krv
