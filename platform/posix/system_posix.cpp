#include <sys/mman.h>
#include <sys/random.h>

#include <cerrno>

#include "platform/memory_lock.h"
#include "platform/random.h"

namespace krv {

bool LockPages(void* data, std::size_t size) { return ::mlock(data, size) == 0; }

void UnlockPages(void* data, std::size_t size) { ::munlock(data, size); }

bool SecureRandomBytes(void* data, std::size_t size) {
  unsigned char* p = static_cast<unsigned char*>(data);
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
