#include <windows.h>
#include <bcrypt.h>

#include "platform/memory_lock.h"
#include "platform/random.h"

namespace krv {

bool LockPages(void* data, std::size_t size) { return VirtualLock(data, size) != 0; }

void UnlockPages(void* data, std::size_t size) { VirtualUnlock(data, size); }

bool SecureRandomBytes(void* data, std::size_t size) {
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(data), static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace krv
