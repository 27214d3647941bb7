// SHA-1 (FIPS 180-1), the key-derivation hash.
#pragma once
#include <cstddef>
#include <cstdint>

namespace krv {

struct Sha1Context {
  std::uint8_t block[64];   // partial block; replaced by its 16 words before compression
  std::uint32_t state[5];   // H0..H4; the 20 digest bytes after Sha1Final
  std::uint32_t lengthHigh; // message length in bytes, high word
  std::uint32_t lengthLow;  // message length in bytes, low word
};

void Sha1Init(Sha1Context* ctx);
void Sha1Update(Sha1Context* ctx, const void* data, std::size_t length);
// Returns the 20-byte digest, written over ctx->state.
const std::uint8_t* Sha1Final(Sha1Context* ctx);

}  // namespace krv
