#include "crypto/sector_cipher.h"

#include <cstring>

#include "base/byte_order.h"
#include "crypto/cast5_multi.h"
#include "platform/heap.h"

namespace krv {
namespace {

inline void XorLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] ^= std::uint8_t(v);
  p[1] ^= std::uint8_t(v >> 8);
  p[2] ^= std::uint8_t(v >> 16);
  p[3] ^= std::uint8_t(v >> 24);
}

inline void Xor8(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  x ^= y;
  std::memcpy(out, &x, 8);
}

constexpr int kChecksumBytes = 504;

}  // namespace

void DecryptHalfSector(const Cast5KeySchedule* key, const std::uint32_t reg[4],
                       const std::uint8_t* in, std::uint8_t* out, int units) {
  std::uint8_t f[16];
  for (int i = 0; i < 4; ++i) {
    f[4 * i] = std::uint8_t(reg[i]);
    f[4 * i + 1] = std::uint8_t(reg[i] >> 8);
    f[4 * i + 2] = std::uint8_t(reg[i] >> 16);
    f[4 * i + 3] = std::uint8_t(reg[i] >> 24);
  }
  for (int j = 0; j < units; ++j) {
    std::uint8_t e[16];
    Cast5Encrypt(key, f, e);
    Cast5Encrypt(key, f + 8, e + 8);
    for (int i = 0; i < 16; ++i) out[i] = in[i] ^ e[i];
    std::memcpy(f, in, 16);
    in += 16;
    out += 16;
  }
}

void SectorChecksum(const std::uint8_t* salt, std::uint32_t sectorIndex,
                    const std::uint8_t* plain, std::uint32_t out[2]) {
  const std::uint32_t saltLo = LoadLe32(salt);
  const std::uint32_t saltHi = LoadLe32(salt + 4);
  std::uint32_t a = saltHi + sectorIndex;
  std::uint32_t d = saltLo + sectorIndex;
  std::uint32_t t1 = 0, t2 = 0;
  for (int at = 0; at < kChecksumBytes; at += 12) {
    a += LoadLe32(plain + at);
    d += a;
    a += LoadLe32(plain + at + 4);
    t1 += a;
    a += LoadLe32(plain + at + 8);
    t2 += a;
  }
  out[0] = d + t1 + t2;
  out[1] = a;
}

// Every plaintext block g >= 2 is ciphertext block g XOR the encryption of
// ciphertext block g-2 (the second half's register is ciphertext blocks 30
// and 31), so those 62 encryptions read only ciphertext and run in one
// pass. Blocks 0 and 1 then take their register from plaintext 504-511.
void DecryptSector(const std::uint8_t* salt, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* cipher,
                   std::uint8_t* plain) {
  Cast5EncryptBlocks(key, cipher, plain + 16, kSectorSize / 8 - 2);
  for (int at = 16; at < kSectorSize; at += 8) Xor8(plain + at, plain + at, cipher + at);

  std::uint8_t reg[16];
  std::memcpy(reg, plain + 504, 8);
  for (int i = 0; i < 8; ++i) reg[8 + i] = std::uint8_t(~reg[i]);
  Cast5EncryptBlocks(key, reg, plain, 2);
  Xor8(plain, plain, cipher);
  Xor8(plain + 8, plain + 8, cipher + 8);

  std::uint32_t sum[2];
  SectorChecksum(salt, sectorIndex, plain, sum);
  XorLe32(plain + 504, sum[0]);
  XorLe32(plain + 508, sum[1]);
}

void EncryptHalfSector(const Cast5KeySchedule* key, const std::uint8_t reg[16],
                       const std::uint8_t* in, std::uint8_t* out, int units) {
  std::uint8_t r[16];
  std::memcpy(r, reg, 16);
  for (int j = 0; j < units; ++j, in += 16, out += 16) {
    std::uint8_t e[16];
    Cast5Encrypt(key, r, e);
    Cast5Encrypt(key, r + 8, e + 8);
    for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(in[i] ^ e[i]);
    std::memcpy(r, out, 16);
  }
}

// Whitening first: the checksum over bytes 0-503 goes into bytes 504-511, so
// the first half's register depends on the whole sector, its index and the
// salt. The second half's register is the first half's last cipher unit.
void EncryptSector(const std::uint8_t* salt, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* plain,
                   std::uint8_t* cipher) {
  constexpr int kHalf = kSectorSize / 2;
  std::uint8_t work[kSectorSize];
  std::memcpy(work, plain, kSectorSize);
  std::uint32_t sum[2];
  SectorChecksum(salt, sectorIndex, work, sum);
  XorLe32(work + 504, sum[0]);
  XorLe32(work + 508, sum[1]);

  std::uint8_t reg[16];
  for (int i = 0; i < 8; ++i) {
    reg[i] = work[504 + i];
    reg[8 + i] = static_cast<std::uint8_t>(~work[504 + i]);
  }
  EncryptHalfSector(key, reg, work, cipher, kHalf / 16);
  EncryptHalfSector(key, cipher + kHalf - 16, work + kHalf, cipher + kHalf, kHalf / 16);

  SecureWipe(work, sizeof work);
  SecureWipe(reg, sizeof reg);
}

}  // namespace krv
