/*
 * Page memory and randomness on POSIX. PageAlloc and PageFree map and unmap private anonymous
 * pages, LockPages keeps them out of swap with mlock, and SecureRandomBytes fills a buffer from
 * getrandom. Both PageAlloc and PageFree round a zero size up to one byte, so a caller must pass
 * each the same size.
 */
#include <sys/mman.h>
#include <sys/random.h>

#include <cerrno>

#include "platform/fault_injection.h"
#include "platform/memory_lock.h"
#include "platform/random.h"

namespace krv {

bool LockPages(void* data, std::size_t size) { return ::mlock(data, size) == 0; }

void UnlockPages(void* data, std::size_t size) { ::munlock(data, size); }

void* PageAlloc(std::size_t size) {
  if (FaultShouldFail(FaultOp::Alloc)) return nullptr;
  void* p = ::mmap(nullptr, size == 0 ? 1 : size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void PageFree(void* data, std::size_t size) {
  if (data) ::munmap(data, size == 0 ? 1 : size);
}

bool SecureRandomBytes(void* data, std::size_t size) {
  unsigned char* p = static_cast<unsigned char*>(data);
  // getrandom may return fewer bytes than asked, so the loop goes on from where it stopped and
  // retries after EINTR.
  while (size > 0) {
    const ssize_t n = ::getrandom(p, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace krv
