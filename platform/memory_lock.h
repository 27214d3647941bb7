// Keeps pages of secret data out of the page file (VirtualLock / mlock).
#pragma once
#include <cstddef>

namespace krv {

bool LockPages(void* data, std::size_t size);
void UnlockPages(void* data, std::size_t size);

// Zero-filled whole pages that no other allocation shares, so that locking
// and unlocking them touches nobody else's data; null on failure. Passes the
// fault-injection hook like every allocation.
void* PageAlloc(std::size_t size);
// size as given to PageAlloc.
void PageFree(void* data, std::size_t size);

}  // namespace krv
