// CAST-128 (RFC 2144) with a 128-bit key: 16 rounds.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krv {

// 32 native-order words: for round r = 1..16, word 2(r-1) is Km_r and word
// 2(r-1)+1 is Kr_r (0-31).
struct Cast5KeySchedule {
  std::uint32_t words[32];
};
static_assert(sizeof(Cast5KeySchedule) == 128, "key schedule is 128 bytes");

// Reads the first 16 bytes of key.
void Cast5SetKey(Cast5KeySchedule* ks, const std::uint8_t* key);
// 8-byte blocks; in and out may be the same buffer.
void Cast5Encrypt(const Cast5KeySchedule* ks, const std::uint8_t* in, std::uint8_t* out);

}  // namespace krv
