// The byte buffers the writer assembles archives in.
#pragma once
#include <cstdint>
#include <vector>

namespace krv {

using Bytes = std::vector<std::uint8_t>;

}  // namespace krv
