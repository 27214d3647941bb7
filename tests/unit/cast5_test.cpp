// CAST5 against the published 128-bit-key vectors, including the million-step
// maintenance test that exercises every S-box entry.
#include <gtest/gtest.h>

#include <cstring>

#include "base/byte_order.h"
#include "crypto/cast5.h"
#include "crypto/cast5_multi.h"
#include "crypto/cast5_sboxes.h"

namespace krv {
namespace {

const std::uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78,
                               0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9A};
const std::uint8_t kPlain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const std::uint8_t kCipher[8] = {0x23, 0x8B, 0x4F, 0xE5, 0x84, 0x7E, 0x44, 0xB2};

// The program never deciphers a block; running the 16 rounds backwards here,
// straight from the S-boxes, checks the encryption's rounds and key order
// from the other side.
std::uint32_t Round(int type, std::uint32_t d, const std::uint32_t* k) {
  // Rebuilds one round function from the three types: type 1 adds the masking word, type 2 XORs
  // it, type 3 subtracts, each followed by a left rotation by the second word and a different mix
  // of the four S-box lookups.
  const std::uint32_t* s1 = kCast5Sbox[0];
  const std::uint32_t* s2 = kCast5Sbox[1];
  const std::uint32_t* s3 = kCast5Sbox[2];
  const std::uint32_t* s4 = kCast5Sbox[3];
  std::uint32_t i;
  switch (type) {
    case 1:
      i = Rol32(k[0] + d, k[1]);
      return ((s1[i >> 24] ^ s2[(i >> 16) & 0xFF]) - s3[(i >> 8) & 0xFF]) + s4[i & 0xFF];
    case 2:
      i = Rol32(k[0] ^ d, k[1]);
      return ((s1[i >> 24] - s2[(i >> 16) & 0xFF]) + s3[(i >> 8) & 0xFF]) ^ s4[i & 0xFF];
    default:
      i = Rol32(k[0] - d, k[1]);
      return ((s1[i >> 24] + s2[(i >> 16) & 0xFF]) ^ s3[(i >> 8) & 0xFF]) - s4[i & 0xFF];
  }
}

// Runs the Feistel rounds from 16 down to 1 with each round's word pair, the round type cycling 1,
// 2, 3 as in encryption. Loading the ciphertext halves as l and r, each step recovers the previous
// left half as r ^= F(l), and storing r before l undoes the final swap.
void Cast5Decrypt(const Cast5KeySchedule* ks, const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t l = LoadBe32(in);
  std::uint32_t r = LoadBe32(in + 4);
  for (int round = 16; round >= 1; --round) {
    const std::uint32_t f = Round((round - 1) % 3 + 1, r, ks->words + 2 * (round - 1));
    const std::uint32_t t = r;
    r = l ^ f;
    l = t;
  }
  StoreBe32(out, r);
  StoreBe32(out + 4, l);
}

TEST(Cast5, PublishedVectorEncryptsAndDecrypts) {
  Cast5KeySchedule ks;
  Cast5SetKey(&ks, kKey);
  std::uint8_t out[8];
  Cast5Encrypt(&ks, kPlain, out);
  EXPECT_EQ(0, std::memcmp(out, kCipher, 8));
  Cast5Decrypt(&ks, kCipher, out);
  EXPECT_EQ(0, std::memcmp(out, kPlain, 8));
}

TEST(Cast5, InPlaceMatchesSeparateBuffers) {
  Cast5KeySchedule ks;
  Cast5SetKey(&ks, kKey);
  std::uint8_t block[8];
  std::memcpy(block, kPlain, 8);
  Cast5Encrypt(&ks, block, block);
  EXPECT_EQ(0, std::memcmp(block, kCipher, 8));
  Cast5Decrypt(&ks, block, block);
  EXPECT_EQ(0, std::memcmp(block, kPlain, 8));
}

// A 20-byte key whose last four bytes differ between a and b must give the same schedule as the
// 16-byte key, byte for byte.
TEST(Cast5, OnlyTheFirstSixteenKeyBytesCount) {
  std::uint8_t longKeyA[20], longKeyB[20];
  std::memcpy(longKeyA, kKey, 16);
  std::memcpy(longKeyB, kKey, 16);
  std::memset(longKeyA + 16, 0x00, 4);
  std::memset(longKeyB + 16, 0xFF, 4);
  Cast5KeySchedule a, b, ref;
  Cast5SetKey(&a, longKeyA);
  Cast5SetKey(&b, longKeyB);
  Cast5SetKey(&ref, kKey);
  EXPECT_EQ(0, std::memcmp(&a, &ref, sizeof ref));
  EXPECT_EQ(0, std::memcmp(&b, &ref, sizeof ref));
}

TEST(Cast5, RotationWordsAreFiveBits) {
  const std::uint8_t keys[][16] = {
      {0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78, 0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9A},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0},
  };
  for (const auto& key : keys) {
    Cast5KeySchedule ks;
    // Filled with 0xEE first, so a rotation word the key setup never writes would read 0xEEEEEEEE
    // and fail the ≤ 31 check.
    std::memset(&ks, 0xEE, sizeof ks);
    Cast5SetKey(&ks, key);
    bool anyHighRotation = false;
    for (int r = 0; r < 16; ++r) {
      // Odd words are the rotation amounts and must fit in five bits, 0 to 31.
      EXPECT_LE(ks.words[2 * r + 1], 31u) << "round " << r + 1;
      anyHighRotation |= ks.words[2 * r + 1] >= 16;
    }
    EXPECT_TRUE(anyHighRotation);  // the fifth bit is kept, not dropped
  }
}

// The batched path (groups of blocks plus a remainder) gives block-by-block
// results, also in place.
TEST(Cast5, BatchedBlocksMatchSingleBlocks) {
  // Encrypts 0 to 10 blocks both ways, so each count covers a different split between full groups
  // and leftover blocks.
  Cast5KeySchedule ks;
  Cast5SetKey(&ks, kKey);
  std::uint8_t in[80], expected[80];
  for (int i = 0; i < 80; ++i) in[i] = std::uint8_t(i * 37 + 5);
  for (int b = 0; b < 10; ++b) Cast5Encrypt(&ks, in + 8 * b, expected + 8 * b);
  for (std::size_t count = 0; count <= 10; ++count) {
    SCOPED_TRACE(count);
    // Eight bytes larger than the largest run, so the byte just past the run always exists as a
    // guard.
    std::uint8_t out[88];
    std::memset(out, 0xEE, sizeof out);
    Cast5EncryptBlocks(&ks, in, out, count);
    EXPECT_EQ(0, std::memcmp(out, expected, 8 * count));
    EXPECT_EQ(out[8 * count], 0xEE);
    std::uint8_t same[80];
    std::memcpy(same, in, 80);
    Cast5EncryptBlocks(&ks, same, same, count);
    EXPECT_EQ(0, std::memcmp(same, expected, 8 * count));
    // In place, the bytes after the run must still equal the input.
    EXPECT_EQ(0, std::memcmp(same + 8 * count, in + 8 * count, 80 - 8 * count));
  }
}

// a and b start as the 128-bit key; each step enciphers the halves of one
// under the other. One wrong S-box entry anywhere shows here.
TEST(Cast5, MillionStepMaintenanceTest) {
  // Each step re-keys with the other array, so a single wrong table entry changes every later key
  // and shows in the final 32 bytes.
  std::uint8_t a[16], b[16];
  std::memcpy(a, kKey, 16);
  std::memcpy(b, kKey, 16);
  Cast5KeySchedule ks;
  for (int i = 0; i < 1000000; ++i) {
    Cast5SetKey(&ks, b);
    Cast5Encrypt(&ks, a, a);
    Cast5Encrypt(&ks, a + 8, a + 8);
    Cast5SetKey(&ks, a);
    Cast5Encrypt(&ks, b, b);
    Cast5Encrypt(&ks, b + 8, b + 8);
  }
  const std::uint8_t expectA[16] = {0xEE, 0xA9, 0xD0, 0xA2, 0x49, 0xFD, 0x3B, 0xA6,
                                    0xB3, 0x43, 0x6F, 0xB8, 0x9D, 0x6D, 0xCA, 0x92};
  const std::uint8_t expectB[16] = {0xB2, 0xC9, 0x5E, 0xB0, 0x0C, 0x31, 0xAD, 0x71,
                                    0x80, 0xAC, 0x05, 0xB8, 0xE8, 0x3D, 0x69, 0x6E};
  EXPECT_EQ(0, std::memcmp(a, expectA, 16));
  EXPECT_EQ(0, std::memcmp(b, expectB, 16));
}

}  // namespace
}  // namespace krv
