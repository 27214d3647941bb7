// CAST5 encryption of many independent blocks at once: the keystream of the
// sector feedback mode is known ciphertext run through the cipher, so a whole
// sector's worth of blocks can be enciphered in interleaved groups whose round
// chains overlap in the CPU. Gives exactly what Cast5Encrypt gives per block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "crypto/cast5.h"

namespace krv {

// Enciphers `count` consecutive 8-byte blocks of `in` into `out`. in and out
// are either the same buffer or do not overlap.
void Cast5EncryptBlocks(const Cast5KeySchedule* ks, const std::uint8_t* in,
                        std::uint8_t* out, std::size_t count);

}  // namespace krv
