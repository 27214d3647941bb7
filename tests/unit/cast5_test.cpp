// CAST5 against the published 128-bit-key vectors, including the million-step
// maintenance test that exercises every S-box entry.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/cast5.h"
#include "crypto/cast5_multi.h"

namespace krv {
namespace {

const std::uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78,
                               0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9A};
const std::uint8_t kPlain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const std::uint8_t kCipher[8] = {0x23, 0x8B, 0x4F, 0xE5, 0x84, 0x7E, 0x44, 0xB2};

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
    std::memset(&ks, 0xEE, sizeof ks);
    Cast5SetKey(&ks, key);
    bool anyHighRotation = false;
    for (int r = 0; r < 16; ++r) {
      EXPECT_LE(ks.words[2 * r + 1], 31u) << "round " << r + 1;
      anyHighRotation |= ks.words[2 * r + 1] >= 16;
    }
    EXPECT_TRUE(anyHighRotation);  // the fifth bit is kept, not dropped
  }
}

// The batched path (groups of blocks plus a remainder) gives block-by-block
// results, also in place.
TEST(Cast5, BatchedBlocksMatchSingleBlocks) {
  Cast5KeySchedule ks;
  Cast5SetKey(&ks, kKey);
  std::uint8_t in[80], expected[80];
  for (int i = 0; i < 80; ++i) in[i] = std::uint8_t(i * 37 + 5);
  for (int b = 0; b < 10; ++b) Cast5Encrypt(&ks, in + 8 * b, expected + 8 * b);
  for (std::size_t count = 0; count <= 10; ++count) {
    SCOPED_TRACE(count);
    std::uint8_t out[88];
    std::memset(out, 0xEE, sizeof out);
    Cast5EncryptBlocks(&ks, in, out, count);
    EXPECT_EQ(0, std::memcmp(out, expected, 8 * count));
    EXPECT_EQ(out[8 * count], 0xEE);
    std::uint8_t same[80];
    std::memcpy(same, in, 80);
    Cast5EncryptBlocks(&ks, same, same, count);
    EXPECT_EQ(0, std::memcmp(same, expected, 8 * count));
    EXPECT_EQ(0, std::memcmp(same + 8 * count, in + 8 * count, 80 - 8 * count));
  }
}

// a and b start as the 128-bit key; each step enciphers the halves of one
// under the other. One wrong S-box entry anywhere shows here.
TEST(Cast5, MillionStepMaintenanceTest) {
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

TEST(Cast5, DescriptorReachesTheCipher) {
  const CipherDescriptor& d = kCast5Descriptor;
  EXPECT_STREQ(d.name, "CAST5");
  EXPECT_EQ(d.algorithm, 3);
  EXPECT_EQ(d.blockSize, 8u);
  EXPECT_EQ(d.keySize, 16u);
  EXPECT_EQ(d.scheduleSize, 128u);
  EXPECT_EQ(d.scheduleAlignment, 4u);
  Cast5KeySchedule ks;
  d.setKey(&ks, kKey);
  std::uint8_t out[8];
  d.encrypt(&ks, kPlain, out);
  EXPECT_EQ(0, std::memcmp(out, kCipher, 8));
  d.decrypt(&ks, out, out);
  EXPECT_EQ(0, std::memcmp(out, kPlain, 8));
  ASSERT_NE(d.rekey, nullptr);
}

// Re-keying is a function of the old schedule, the data and its length.
TEST(Cast5, RekeyDependsOnScheduleDataAndLength) {
  auto rekeyed = [](const std::uint8_t* key, const char* data, std::size_t n) {
    Cast5KeySchedule ks;
    Cast5SetKey(&ks, key);
    Cast5Rekey(&ks, reinterpret_cast<const std::uint8_t*>(data), n);
    return ks;
  };
  const std::uint8_t otherKey[16] = {1};
  Cast5KeySchedule base;
  Cast5SetKey(&base, kKey);
  const Cast5KeySchedule x = rekeyed(kKey, "abc", 3);
  const Cast5KeySchedule again = rekeyed(kKey, "abc", 3);
  EXPECT_EQ(0, std::memcmp(&x, &again, sizeof x));
  EXPECT_NE(0, std::memcmp(&x, &base, sizeof x));
  const Cast5KeySchedule differentData = rekeyed(kKey, "abd", 3);
  const Cast5KeySchedule zeroPadded = rekeyed(kKey, "abc\0", 4);
  const Cast5KeySchedule differentKey = rekeyed(otherKey, "abc", 3);
  EXPECT_NE(0, std::memcmp(&x, &differentData, sizeof x));
  EXPECT_NE(0, std::memcmp(&x, &zeroPadded, sizeof x));
  EXPECT_NE(0, std::memcmp(&x, &differentKey, sizeof x));
  for (int r = 0; r < 16; ++r) EXPECT_LE(x.words[2 * r + 1], 31u);
}

}  // namespace
}  // namespace krv
