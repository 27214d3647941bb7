// The CAST-128 S-boxes S1-S8, rows 0-7 (see cast5_sboxes.cpp).
#pragma once
#include <cstdint>

namespace krv {

extern const std::uint32_t kCast5Sbox[8][256];

}  // namespace krv
