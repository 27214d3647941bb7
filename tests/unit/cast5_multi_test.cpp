// The interleaved encryptor against the one-block reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "crypto/cast5.h"
#include "crypto/cast5_multi.h"

namespace {

// Takes the low byte of each generator output; the fixed seeds make every run draw the same data.
std::vector<std::uint8_t> Random(std::mt19937& gen, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(gen());
  return v;
}

// The expected output, built by encrypting each 8-byte block on its own with the one-block
// routine.
std::vector<std::uint8_t> Reference(const krv::Cast5KeySchedule& ks,
                                    const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out(in.size());
  for (std::size_t b = 0; b < in.size(); b += 8) krv::Cast5Encrypt(&ks, &in[b], &out[b]);
  return out;
}

// Counts below, at and above each group width, a sector's 62 and 64 blocks,
// and ragged runs that end in every kind of remainder.
TEST(Cast5EncryptBlocks, MatchesOneBlockEncryptOnRandomKeysAndCounts) {
  // A fixed seed keeps the keys and counts identical from run to run, so a failure message's trial
  // number can be reproduced.
  std::mt19937 gen(20240517);
  const std::size_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 23, 62, 64, 67};
  for (int trial = 0; trial < 20; ++trial) {
    const std::vector<std::uint8_t> key = Random(gen, 16);
    krv::Cast5KeySchedule ks;
    krv::Cast5SetKey(&ks, key.data());
    for (std::size_t count : counts) {
      const std::vector<std::uint8_t> in = Random(gen, 8 * count);
      // Pre-filled so any block the batched call leaves unwritten cannot match the reference by
      // chance.
      std::vector<std::uint8_t> out(in.size(), 0xa5);
      krv::Cast5EncryptBlocks(&ks, in.data(), out.data(), count);
      ASSERT_EQ(out, Reference(ks, in)) << "trial " << trial << " count " << count;
    }
  }
}

TEST(Cast5EncryptBlocks, InPlaceEqualsSeparateBuffers) {
  std::mt19937 gen(7);
  const std::vector<std::uint8_t> key = Random(gen, 16);
  krv::Cast5KeySchedule ks;
  krv::Cast5SetKey(&ks, key.data());
  // Counts with one, several and no leftover blocks after the full groups, all encrypted with
  // input and output at the same address.
  for (std::size_t count : {1u, 7u, 15u, 64u}) {
    const std::vector<std::uint8_t> in = Random(gen, 8 * count);
    std::vector<std::uint8_t> buffer = in;
    krv::Cast5EncryptBlocks(&ks, buffer.data(), buffer.data(), count);
    EXPECT_EQ(buffer, Reference(ks, in)) << "count " << count;
  }
}

// The published 128-bit vector in every lane of a group and of each tail,
// and no byte written past the run.
TEST(Cast5EncryptBlocks, KnownVectorInEveryLane) {
  // The key, plaintext and ciphertext are the same fixed vector as in cast5_test.cpp.
  const std::uint8_t key[16] = {0x01, 0x23, 0x45, 0x67, 0x12, 0x34, 0x56, 0x78,
                                0x23, 0x45, 0x67, 0x89, 0x34, 0x56, 0x78, 0x9a};
  const std::uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  const std::uint8_t cipher[8] = {0x23, 0x8b, 0x4f, 0xe5, 0x84, 0x7e, 0x44, 0xb2};
  krv::Cast5KeySchedule ks;
  krv::Cast5SetKey(&ks, key);
  const std::size_t count = 15;  // one group of 8, then 4, 2 and 1
  std::vector<std::uint8_t> in, out(8 * count + 8, 0x5a);
  for (std::size_t b = 0; b < count; ++b) in.insert(in.end(), plain, plain + 8);
  krv::Cast5EncryptBlocks(&ks, in.data(), out.data(), count);
  for (std::size_t b = 0; b < count; ++b) {
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 8 * b, out.begin() + 8 * b + 8),
              std::vector<std::uint8_t>(cipher, cipher + 8))
        << "block " << b;
  }
  EXPECT_EQ(std::vector<std::uint8_t>(out.end() - 8, out.end()),
            std::vector<std::uint8_t>(8, 0x5a));
}

// A zeroed schedule is enough because a count of 0 must encrypt nothing, and the output keeps its
// first and last bytes.
TEST(Cast5EncryptBlocks, ZeroCountTouchesNothing) {
  krv::Cast5KeySchedule ks{};
  std::uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::uint8_t in[8] = {};
  krv::Cast5EncryptBlocks(&ks, in, out, 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[7], 8);
}

}  // namespace
