// Keeps pages of secret data out of the page file (VirtualLock / mlock).
#pragma once
#include <cstddef>

namespace krv {

bool LockPages(void* data, std::size_t size);
void UnlockPages(void* data, std::size_t size);

}  // namespace krv
