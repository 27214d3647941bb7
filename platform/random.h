// The operating system's secure random source (salts, sector padding).
#pragma once
#include <cstddef>

namespace krv {

bool SecureRandomBytes(void* data, std::size_t size);

}  // namespace krv
