/*
 * Win32 backs the platform hooks. Page locking and allocation go through the virtual-memory API,
 * and random bytes come from the system-preferred BCrypt generator. An allocation returns null
 * when the fault-injection hook asks for a failure.
 */
#include <windows.h>
#include <bcrypt.h>

#include "platform/fault_injection.h"
#include "platform/memory_lock.h"
#include "platform/random.h"

namespace krv {

bool LockPages(void* data, std::size_t size) { return VirtualLock(data, size) != 0; }

void UnlockPages(void* data, std::size_t size) { VirtualUnlock(data, size); }

void* PageAlloc(std::size_t size) {
  if (FaultShouldFail(FaultOp::Alloc)) return nullptr;
  // A zero size is raised to one byte, which VirtualAlloc rounds up to a whole page, so an empty
  // request still yields a committed region.
  return VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_COMMIT | MEM_RESERVE,
                      PAGE_READWRITE);
}

void PageFree(void* data, std::size_t) {
  if (data) VirtualFree(data, 0, MEM_RELEASE);
}

bool SecureRandomBytes(void* data, std::size_t size) {
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(data), static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace krv
