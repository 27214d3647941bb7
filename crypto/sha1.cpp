/*
 * Computes SHA-1 incrementally. Sha1Update buffers bytes in the context's 64-byte block and
 * compresses each block as it fills. Sha1Final pads the message, appends its bit length and writes
 * the digest over the state. Each compression first rewrites the block's bytes as big-endian words
 * in place.
 */
#include "crypto/sha1.h"

#include <cstring>

#include "base/byte_order.h"

namespace krv {
namespace {

// The context's block holds 64 message bytes; they are replaced in place by
// the 16 big-endian message words, which the compression then consumes.
void BlockToWords(std::uint8_t block[64]) {
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t w = LoadBe32(block + 4 * i);
    std::memcpy(block + 4 * i, &w, 4);
  }
}

void Compress(std::uint32_t state[5], const std::uint8_t words[64]) {
  std::uint32_t w[16];
  std::memcpy(w, words, 64);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t wt;
    if (t < 16) {
      wt = w[t];
    } else {
      // A 16-word ring holds the schedule: at t = 16 the slots 13, 8, 2 and 0 hold W[t-3], W[t-8],
      // W[t-14] and W[t-16], and the new word replaces W[t-16], which is no longer needed.
      wt = Rol32(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
      w[t & 15] = wt;
    }
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = Rol32(a, 5) + f + e + k + wt;
    e = d;
    d = c;
    c = Rol32(b, 30);
    b = a;
    a = temp;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

void CompressBlock(Sha1Context* ctx) {
  BlockToWords(ctx->block);
  Compress(ctx->state, ctx->block);
}

}  // namespace

void Sha1Init(Sha1Context* ctx) {
  ctx->state[0] = 0x67452301u;
  ctx->state[1] = 0xEFCDAB89u;
  ctx->state[2] = 0x98BADCFEu;
  ctx->state[3] = 0x10325476u;
  ctx->state[4] = 0xC3D2E1F0u;
  ctx->lengthHigh = 0;
  ctx->lengthLow = 0;
}

void Sha1Update(Sha1Context* ctx, const void* data, std::size_t length) {
  // An empty update may come with a null pointer, which memcpy must not see.
  if (length == 0) return;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  // The number of bytes already buffered is the byte count mod 64; after 70 bytes, for example,
  // the block holds 6.
  std::uint32_t used = ctx->lengthLow & 63;
  // Only the low 32 bits of a call's length are counted, carried into the
  // high word.
  const std::uint32_t length32 = static_cast<std::uint32_t>(length);
  ctx->lengthLow += length32;
  if (ctx->lengthLow < length32) ++ctx->lengthHigh;

  if (used != 0) {
    // The partial block is filled first: with 60 bytes buffered and 10 arriving, 4 complete and
    // compress it, and the other 6 start the next block.
    const std::size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(ctx->block + used, p, take);
    p += take;
    length -= take;
    used += static_cast<std::uint32_t>(take);
    if (used < 64) return;
    CompressBlock(ctx);
  }
  while (length >= 64) {
    std::memcpy(ctx->block, p, 64);
    CompressBlock(ctx);
    p += 64;
    length -= 64;
  }
  if (length != 0) std::memcpy(ctx->block, p, length);
}

const std::uint8_t* Sha1Final(Sha1Context* ctx) {
  std::uint32_t used = ctx->lengthLow & 63;
  ctx->block[used++] = 0x80;
  // Past 56 there is no room for the 8-byte length. With 57 bytes buffered the marker makes 58, so
  // this block is zero-filled and compressed, and the length goes into a fresh block of zeros.
  if (used > 56) {
    std::memset(ctx->block + used, 0, 64 - used);
    CompressBlock(ctx);
    used = 0;
  }
  std::memset(ctx->block + used, 0, 56 - used);
  // The byte count times 8 forms a 64-bit bit length: 0x20000000 bytes give high word 1 and low
  // word 0.
  StoreBe32(ctx->block + 56, (ctx->lengthHigh << 3) | (ctx->lengthLow >> 29));
  StoreBe32(ctx->block + 60, ctx->lengthLow << 3);
  CompressBlock(ctx);

  std::uint8_t* digest = reinterpret_cast<std::uint8_t*>(ctx->state);
  for (int i = 0; i < 5; ++i) {
    const std::uint32_t h = ctx->state[i];
    StoreBe32(digest + 4 * i, h);
  }
  return digest;
}

}  // namespace krv
