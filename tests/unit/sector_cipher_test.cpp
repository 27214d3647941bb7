// The 512-byte sector scheme: checksum vectors, round trips through a small
// encryptor written here from the stored form, the fast DecryptSector
// against a block-by-block reference, and how a damaged byte spreads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "archive/trailer.h"
#include "crypto/sector_cipher.h"

namespace krv {
namespace {

using Sector = std::uint8_t[kSectorSize];

ArchiveTrailer TrailerWithSalt(const std::uint8_t salt[8]) {
  ArchiveTrailer t;
  std::memset(t.bytes, 0, sizeof t.bytes);
  std::memcpy(t.bytes + ArchiveTrailer::kSalt, salt, 8);
  return t;
}

const std::uint8_t kZeroSalt[8] = {};
const std::uint8_t kSalt[8] = {0x11, 0x22, 0x33, 0x44, 0xA5, 0xB6, 0xC7, 0xD8};

Cast5KeySchedule TestKey() {
  const std::uint8_t k[16] = {0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A, 0x69, 0x78,
                              0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
  Cast5KeySchedule ks;
  Cast5SetKey(&ks, k);
  return ks;
}

void RandomFill(std::uint8_t* p, std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(gen());
}

// 16-byte feedback encryption: each unit is XORed with the encryption of
// the previous ciphertext unit (or of the starting register).
void EncryptHalf(const Cast5KeySchedule& key, const std::uint8_t start[16],
                 const std::uint8_t* in, std::uint8_t* out) {
  std::uint8_t reg[16];
  std::memcpy(reg, start, 16);
  for (int unit = 0; unit < 16; ++unit) {
    std::uint8_t e[16];
    Cast5Encrypt(&key, reg, e);
    Cast5Encrypt(&key, reg + 8, e + 8);
    for (int i = 0; i < 16; ++i) out[16 * unit + i] = in[16 * unit + i] ^ e[i];
    std::memcpy(reg, out + 16 * unit, 16);
  }
}

// The writer's side: whiten 504-511 with the checksum, encipher the first
// half from those bytes and their complements, the second half from
// ciphertext 240-255.
void TestEncryptSector(const ArchiveTrailer& t, const Cast5KeySchedule& key,
                   std::uint32_t index, const std::uint8_t* plain, std::uint8_t* cipher) {
  Sector p;
  std::memcpy(p, plain, kSectorSize);
  std::uint32_t sum[2];
  SectorChecksum(t.salt(), index, p, sum);
  for (int i = 0; i < 4; ++i) {
    p[504 + i] ^= std::uint8_t(sum[0] >> (8 * i));
    p[508 + i] ^= std::uint8_t(sum[1] >> (8 * i));
  }
  std::uint8_t reg[16];
  for (int i = 0; i < 8; ++i) {
    reg[i] = p[504 + i];
    reg[8 + i] = std::uint8_t(~p[504 + i]);
  }
  EncryptHalf(key, reg, p, cipher);
  EncryptHalf(key, cipher + 240, p + 256, cipher + 256);
}

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Block-by-block reference: DecryptHalfSector for each half in the
// documented order, then the checksum.
void ReferenceDecrypt(const ArchiveTrailer& t, const Cast5KeySchedule& key,
                      std::uint32_t index, const std::uint8_t* cipher, std::uint8_t* plain) {
  std::uint32_t reg[4];
  for (int i = 0; i < 4; ++i) reg[i] = Le32(cipher + 240 + 4 * i);
  DecryptHalfSector(&key, reg, cipher + 256, plain + 256, 16);
  std::uint8_t tail[16];
  for (int i = 0; i < 8; ++i) {
    tail[i] = plain[504 + i];
    tail[8 + i] = std::uint8_t(~plain[504 + i]);
  }
  for (int i = 0; i < 4; ++i) reg[i] = Le32(tail + 4 * i);
  DecryptHalfSector(&key, reg, cipher, plain, 16);
  std::uint32_t sum[2];
  SectorChecksum(t.salt(), index, plain, sum);
  for (int i = 0; i < 4; ++i) {
    plain[504 + i] ^= std::uint8_t(sum[0] >> (8 * i));
    plain[508 + i] ^= std::uint8_t(sum[1] >> (8 * i));
  }
}

TEST(SectorChecksum, PublishedVectors) {
  Sector zeros = {};
  Sector counting;
  for (int i = 0; i < kSectorSize; ++i) counting[i] = std::uint8_t(i % 256);
  struct Case {
    const std::uint8_t* plain;
    std::uint32_t index;
    std::uint8_t whitening[8];  // bytes XORed into 504-511
  };
  const Case cases[] = {
      {zeros, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {zeros, 1, {0x7F, 0, 0, 0, 0x01, 0, 0, 0}},
      {counting, 0, {0xFC, 0xF4, 0x61, 0xC2, 0x0C, 0xC7, 0x45, 0xC4}},
      {counting, 5, {0x77, 0xF7, 0x61, 0xC2, 0x11, 0xC7, 0x45, 0xC4}},
      // Zero data: a = salt_hi + index, result words 127a and a, wrapped.
      {zeros, 4294967280u, {0x10, 0xF8, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF}},
  };
  const ArchiveTrailer t = TrailerWithSalt(kZeroSalt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::uint32_t sum[2];
    SectorChecksum(t.salt(), c.index, c.plain, sum);
    EXPECT_EQ(sum[0], Le32(c.whitening));
    EXPECT_EQ(sum[1], Le32(c.whitening + 4));
  }
}

// salt_lo comes from trailer bytes 26-29 and salt_hi from 30-33; both sums
// with the index wrap: salt_hi 0x10 + 0xFFFFFFF0 = 0, salt_lo 0x20 -> 0x10.
TEST(SectorChecksum, SaltWordsAndIndexWrapModulo2To32) {
  const std::uint8_t salt[8] = {0x20, 0, 0, 0, 0x10, 0, 0, 0};
  Sector zeros = {};
  std::uint32_t sum[2];
  SectorChecksum(TrailerWithSalt(salt).salt(), 0xFFFFFFF0u, zeros, sum);
  EXPECT_EQ(sum[0], 0x10u);
  EXPECT_EQ(sum[1], 0u);
}

// Bytes 504-511 are not part of the checksum; everything before them is.
TEST(SectorChecksum, CoversExactlyTheFirst504Bytes) {
  const ArchiveTrailer t = TrailerWithSalt(kSalt);
  Sector p;
  RandomFill(p, sizeof p, 7);
  std::uint32_t base[2], tail[2], last[2];
  SectorChecksum(t.salt(), 3, p, base);
  p[504] ^= 1;
  p[511] ^= 0x80;
  SectorChecksum(t.salt(), 3, p, tail);
  EXPECT_EQ(tail[0], base[0]);
  EXPECT_EQ(tail[1], base[1]);
  p[503] ^= 1;
  SectorChecksum(t.salt(), 3, p, last);
  EXPECT_NE(last[1], base[1]);
}

TEST(DecryptSector, RoundTripsTheStoredFormAndMatchesTheReference) {
  const Cast5KeySchedule key = TestKey();
  const ArchiveTrailer t = TrailerWithSalt(kSalt);
  unsigned seed = 1;
  for (std::uint32_t index : {0u, 1u, 5u, 1000u, 4294967280u, 4294967295u}) {
    SCOPED_TRACE(index);
    Sector plain, cipher, fast, reference;
    RandomFill(plain, sizeof plain, seed++);
    TestEncryptSector(t, key, index, plain, cipher);
    DecryptSector(t.salt(), &key, index, cipher, fast);
    EXPECT_EQ(0, std::memcmp(fast, plain, kSectorSize));
    ReferenceDecrypt(t, key, index, cipher, reference);
    EXPECT_EQ(0, std::memcmp(reference, plain, kSectorSize));

    // Equal plaintext at another index gives other ciphertext.
    Sector other;
    TestEncryptSector(t, key, index + 1, plain, other);
    EXPECT_NE(0, std::memcmp(other, cipher, kSectorSize));
  }
}

// Arbitrary ciphertext (damaged data, a zero-filled short sector) goes
// through the fast path exactly as through the reference.
TEST(DecryptSector, FastPathAgreesWithReferenceOnAnyInput) {
  const Cast5KeySchedule key = TestKey();
  const ArchiveTrailer t = TrailerWithSalt(kSalt);
  for (unsigned seed = 0; seed < 8; ++seed) {
    Sector cipher, fast, reference;
    RandomFill(cipher, sizeof cipher, 100 + seed);
    if (seed == 0) std::memset(cipher, 0, sizeof cipher);
    if (seed == 1) std::memset(cipher + 100, 0, sizeof cipher - 100);
    DecryptSector(t.salt(), &key, seed * 77, cipher, fast);
    ReferenceDecrypt(t, key, seed * 77, cipher, reference);
    EXPECT_EQ(0, std::memcmp(fast, reference, kSectorSize)) << seed;
  }
}

// DecryptHalfSector in the documented unit order: only the first unit uses
// the starting register, given as four little-endian words.
TEST(DecryptHalfSector, RegisterWordsAndUnitCount) {
  const Cast5KeySchedule key = TestKey();
  std::uint8_t start[16], plain[64], cipher[64], out[64];
  RandomFill(start, sizeof start, 11);
  RandomFill(plain, sizeof plain, 12);
  std::uint8_t reg[16];
  std::memcpy(reg, start, 16);
  for (int unit = 0; unit < 4; ++unit) {
    std::uint8_t e[16];
    Cast5Encrypt(&key, reg, e);
    Cast5Encrypt(&key, reg + 8, e + 8);
    for (int i = 0; i < 16; ++i) cipher[16 * unit + i] = plain[16 * unit + i] ^ e[i];
    std::memcpy(reg, cipher + 16 * unit, 16);
  }
  std::uint32_t words[4];
  for (int i = 0; i < 4; ++i) words[i] = Le32(start + 4 * i);
  std::memset(out, 0xEE, sizeof out);
  DecryptHalfSector(&key, words, cipher, out, 3);
  EXPECT_EQ(0, std::memcmp(out, plain, 48));
  for (int i = 48; i < 64; ++i) EXPECT_EQ(out[i], 0xEE) << i;
}

std::set<int> ChangedBytes(const std::uint8_t* a, const std::uint8_t* b) {
  std::set<int> changed;
  for (int i = 0; i < kSectorSize; ++i)
    if (a[i] != b[i]) changed.insert(i);
  return changed;
}

bool BlockChanged(const std::set<int>& changed, int block) {
  for (int i = 8 * block; i < 8 * block + 8; ++i)
    if (changed.count(i)) return true;
  return false;
}

// A changed ciphertext byte changes the same plaintext byte, the block two
// blocks on, and the whitened tail; damage reaching plaintext 504-511 before
// whitening also reaches bytes 0-15 through the first half's register.
TEST(DecryptSector, DamageSpreadsOnlyWhereTheChainingSays) {
  const Cast5KeySchedule key = TestKey();
  const ArchiveTrailer t = TrailerWithSalt(kSalt);
  Sector plain, cipher, clean;
  RandomFill(plain, sizeof plain, 21);
  TestEncryptSector(t, key, 9, plain, cipher);
  DecryptSector(t.salt(), &key, 9, cipher, clean);

  for (int pos : {0, 7, 8, 100, 239, 240, 255, 256, 300, 487, 488, 495, 496, 503, 504, 511}) {
    SCOPED_TRACE(pos);
    Sector damaged, out;
    std::memcpy(damaged, cipher, kSectorSize);
    damaged[pos] ^= 0x5A;
    DecryptSector(t.salt(), &key, 9, damaged, out);
    const std::set<int> changed = ChangedBytes(clean, out);

    const int block = pos / 8;
    const bool reachesRegister = block == 61 || block == 63;
    std::set<int> allowed = {pos};
    std::set<int> mustChange = {63};
    if (block + 2 <= 63) mustChange.insert(block + 2);
    if (reachesRegister) {
      mustChange.insert(0);
      mustChange.insert(1);
    }
    for (int b : mustChange) {
      EXPECT_TRUE(BlockChanged(changed, b)) << "block " << b;
      for (int i = 8 * b; i < 8 * b + 8; ++i) allowed.insert(i);
    }
    for (int i : changed) EXPECT_TRUE(allowed.count(i)) << "byte " << i << " changed";
    if (pos < 504) {
      EXPECT_EQ(out[pos] ^ clean[pos], 0x5A);
    }
  }
}

}  // namespace
}  // namespace krv
