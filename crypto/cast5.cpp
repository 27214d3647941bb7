// CAST-128 with a 128-bit key: the key schedule and 16 rounds written out.
// The reader only ever encrypts (the sector scheme runs the cipher forward in
// both directions), so there is no decryption direction.
#include "crypto/cast5.h"

#include "base/byte_order.h"
#include "crypto/cast5_sboxes.h"
#include "platform/heap.h"

namespace krv {
namespace {

// S-boxes S1-S4 (round function) and S5-S8 (key schedule).
const std::uint32_t* const kS1 = kCast5Sbox[0];
const std::uint32_t* const kS2 = kCast5Sbox[1];
const std::uint32_t* const kS3 = kCast5Sbox[2];
const std::uint32_t* const kS4 = kCast5Sbox[3];
const std::uint32_t* const kS5 = kCast5Sbox[4];
const std::uint32_t* const kS6 = kCast5Sbox[5];
const std::uint32_t* const kS7 = kCast5Sbox[6];
const std::uint32_t* const kS8 = kCast5Sbox[7];

// The three round-function types.
inline std::uint32_t F1(std::uint32_t d, const std::uint32_t* k) {
  // k[0] is the round's masking subkey and k[1] its rotation, already reduced to 0-31 by
  // Cast5SetKey. The top byte of i indexes S1 and the bottom byte indexes S4.
  const std::uint32_t i = Rol32(k[0] + d, k[1]);
  return ((kS1[i >> 24] ^ kS2[(i >> 16) & 0xFF]) - kS3[(i >> 8) & 0xFF]) + kS4[i & 0xFF];
}

// Type 2 mixes with xor and combines the boxes by subtract, add, xor.
inline std::uint32_t F2(std::uint32_t d, const std::uint32_t* k) {
  const std::uint32_t i = Rol32(k[0] ^ d, k[1]);
  return ((kS1[i >> 24] - kS2[(i >> 16) & 0xFF]) + kS3[(i >> 8) & 0xFF]) ^ kS4[i & 0xFF];
}

// Type 3 mixes by subtraction and combines the boxes by add, xor, subtract.
inline std::uint32_t F3(std::uint32_t d, const std::uint32_t* k) {
  const std::uint32_t i = Rol32(k[0] - d, k[1]);
  return ((kS1[i >> 24] + kS2[(i >> 16) & 0xFF]) ^ kS3[(i >> 8) & 0xFF]) - kS4[i & 0xFF];
}

// One step of the key schedule each way between the x and z key images.
void ZFromX(const std::uint8_t x[16], std::uint8_t z[16]) {
  // Each word uses bytes of z written by the stores before it, so the four stores must stay in
  // this order and z must not alias x.
  StoreBe32(z + 0, LoadBe32(x + 0) ^ kS5[x[13]] ^ kS6[x[15]] ^ kS7[x[12]] ^ kS8[x[14]] ^ kS7[x[8]]);
  StoreBe32(z + 4, LoadBe32(x + 8) ^ kS5[z[0]] ^ kS6[z[2]] ^ kS7[z[1]] ^ kS8[z[3]] ^ kS8[x[10]]);
  StoreBe32(z + 8, LoadBe32(x + 12) ^ kS5[z[7]] ^ kS6[z[6]] ^ kS7[z[5]] ^ kS8[z[4]] ^ kS5[x[9]]);
  StoreBe32(z + 12, LoadBe32(x + 4) ^ kS5[z[10]] ^ kS6[z[9]] ^ kS7[z[11]] ^ kS8[z[8]] ^ kS6[x[11]]);
}

// Mirrors ZFromX: x is rebuilt in place from z and from its own freshly written bytes, so the same
// ordering rule holds.
void XFromZ(const std::uint8_t z[16], std::uint8_t x[16]) {
  StoreBe32(x + 0, LoadBe32(z + 8) ^ kS5[z[5]] ^ kS6[z[7]] ^ kS7[z[4]] ^ kS8[z[6]] ^ kS7[z[0]]);
  StoreBe32(x + 4, LoadBe32(z + 0) ^ kS5[x[0]] ^ kS6[x[2]] ^ kS7[x[1]] ^ kS8[x[3]] ^ kS8[z[2]]);
  StoreBe32(x + 8, LoadBe32(z + 4) ^ kS5[x[7]] ^ kS6[x[6]] ^ kS7[x[5]] ^ kS8[x[4]] ^ kS5[z[1]]);
  StoreBe32(x + 12, LoadBe32(z + 12) ^ kS5[x[10]] ^ kS6[x[9]] ^ kS7[x[11]] ^ kS8[x[8]] ^ kS6[z[3]]);
}

// Sixteen of the 32 subkeys K1..K32, starting at k.
void SixteenSubkeys(std::uint8_t x[16], std::uint8_t z[16], std::uint32_t* k) {
  // x and z change in place, so the second call from Cast5SetKey continues the schedule where the
  // first stopped instead of restarting from the key.
  ZFromX(x, z);
  k[0] = kS5[z[8]] ^ kS6[z[9]] ^ kS7[z[7]] ^ kS8[z[6]] ^ kS5[z[2]];
  k[1] = kS5[z[10]] ^ kS6[z[11]] ^ kS7[z[5]] ^ kS8[z[4]] ^ kS6[z[6]];
  k[2] = kS5[z[12]] ^ kS6[z[13]] ^ kS7[z[3]] ^ kS8[z[2]] ^ kS7[z[9]];
  k[3] = kS5[z[14]] ^ kS6[z[15]] ^ kS7[z[1]] ^ kS8[z[0]] ^ kS8[z[12]];
  XFromZ(z, x);
  k[4] = kS5[x[3]] ^ kS6[x[2]] ^ kS7[x[12]] ^ kS8[x[13]] ^ kS5[x[8]];
  k[5] = kS5[x[1]] ^ kS6[x[0]] ^ kS7[x[14]] ^ kS8[x[15]] ^ kS6[x[13]];
  k[6] = kS5[x[7]] ^ kS6[x[6]] ^ kS7[x[8]] ^ kS8[x[9]] ^ kS7[x[3]];
  k[7] = kS5[x[5]] ^ kS6[x[4]] ^ kS7[x[10]] ^ kS8[x[11]] ^ kS8[x[7]];
  ZFromX(x, z);
  k[8] = kS5[z[3]] ^ kS6[z[2]] ^ kS7[z[12]] ^ kS8[z[13]] ^ kS5[z[9]];
  k[9] = kS5[z[1]] ^ kS6[z[0]] ^ kS7[z[14]] ^ kS8[z[15]] ^ kS6[z[12]];
  k[10] = kS5[z[7]] ^ kS6[z[6]] ^ kS7[z[8]] ^ kS8[z[9]] ^ kS7[z[2]];
  k[11] = kS5[z[5]] ^ kS6[z[4]] ^ kS7[z[10]] ^ kS8[z[11]] ^ kS8[z[6]];
  XFromZ(z, x);
  k[12] = kS5[x[8]] ^ kS6[x[9]] ^ kS7[x[7]] ^ kS8[x[6]] ^ kS5[x[3]];
  k[13] = kS5[x[10]] ^ kS6[x[11]] ^ kS7[x[5]] ^ kS8[x[4]] ^ kS6[x[7]];
  k[14] = kS5[x[12]] ^ kS6[x[13]] ^ kS7[x[3]] ^ kS8[x[2]] ^ kS7[x[8]];
  k[15] = kS5[x[14]] ^ kS6[x[15]] ^ kS7[x[1]] ^ kS8[x[0]] ^ kS8[x[13]];
}

}  // namespace

// The first sixteen subkeys are the masking keys and the next sixteen the rotation keys, of which
// only the low five bits are kept. They are stored in pairs: for example, round 4 gets words[6] =
// k[3] and words[7] = k[19] & 31.
void Cast5SetKey(Cast5KeySchedule* ks, const std::uint8_t* key) {
  std::uint8_t x[16];
  std::uint8_t z[16];
  std::uint32_t k[32];
  for (int i = 0; i < 16; ++i) x[i] = key[i];
  SixteenSubkeys(x, z, k);
  SixteenSubkeys(x, z, k + 16);
  for (int r = 0; r < 16; ++r) {
    ks->words[2 * r] = k[r];
    ks->words[2 * r + 1] = k[16 + r] & 31;
  }
  // Clears the stack copies of key material before returning.
  SecureWipe(x, sizeof x);
  SecureWipe(z, sizeof z);
  SecureWipe(k, sizeof k);
}

void Cast5Encrypt(const Cast5KeySchedule* ks, const std::uint8_t* in, std::uint8_t* out) {
  const std::uint32_t* k = ks->words;
  // Both halves are loaded before anything is stored, which is what lets in and out be the same
  // buffer.
  std::uint32_t l = LoadBe32(in);
  std::uint32_t r = LoadBe32(in + 4);
  // The round types cycle 1, 2, 3, and round r reads the subkey pair at k + 2(r-1).
  l ^= F1(r, k + 0);
  r ^= F2(l, k + 2);
  l ^= F3(r, k + 4);
  r ^= F1(l, k + 6);
  l ^= F2(r, k + 8);
  r ^= F3(l, k + 10);
  l ^= F1(r, k + 12);
  r ^= F2(l, k + 14);
  l ^= F3(r, k + 16);
  r ^= F1(l, k + 18);
  l ^= F2(r, k + 20);
  r ^= F3(l, k + 22);
  l ^= F1(r, k + 24);
  r ^= F2(l, k + 26);
  l ^= F3(r, k + 28);
  r ^= F1(l, k + 30);
  // The halves leave swapped, R16 then L16, because the rounds alternate which half they update
  // instead of moving the halves.
  StoreBe32(out, r);
  StoreBe32(out + 4, l);
}

}  // namespace krv
