/*
 * Enciphers 512-byte sectors as two chained halves, and whole payloads sector by sector.
 * EncryptSector whitens a copy of the sector with its checksum and builds the starting register
 * from the whitened tail. It then runs EncryptHalfSector over the first half, and again over the
 * second half seeded by the first half's last ciphertext unit. EncryptPayload pads the last sector
 * with random bytes and numbers sectors from zero.
 */
#include "tools/sector_encryptor.h"

#include <cstring>

#include "crypto/sector_cipher.h"
#include "platform/heap.h"
#include "platform/random.h"

namespace krv {

void EncryptHalfSector(const Cast5KeySchedule* key, const std::uint8_t reg[16],
                       const std::uint8_t* in, std::uint8_t* out, int units) {
  std::uint8_t r[16];
  // Works on a copy of reg, so the caller's register is left unchanged.
  std::memcpy(r, reg, 16);
  for (int j = 0; j < units; ++j, in += 16, out += 16) {
    std::uint8_t e[16];
    Cast5Encrypt(key, r, e);
    Cast5Encrypt(key, r + 8, e + 8);
    for (int i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(in[i] ^ e[i]);
    std::memcpy(r, out, 16);
  }
}

void EncryptSector(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* plain,
                   std::uint8_t* cipher) {
  // kHalf is 256 bytes, so each half is 16 units of 16 bytes.
  constexpr int kHalf = kSectorSize / 2;
  std::uint8_t work[kSectorSize];
  std::memcpy(work, plain, kSectorSize);

  // Whitening: the checksum over bytes 0-503 goes into bytes 504-511, so the
  // first half's register depends on the whole sector, its index and the salt.
  std::uint32_t sum[2];
  SectorChecksum(trailer, sectorIndex, work, sum);
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 4; ++i)
      work[504 + 4 * w + i] ^= static_cast<std::uint8_t>(sum[w] >> (8 * i));

  std::uint8_t reg[16];
  // The register is the 8 whitened tail bytes followed by their complements, so its two CAST5
  // blocks always differ.
  for (int i = 0; i < 8; ++i) {
    reg[i] = work[504 + i];
    reg[8 + i] = static_cast<std::uint8_t>(~work[504 + i]);
  }
  EncryptHalfSector(key, reg, work, cipher, kHalf / 16);
  // The second half chains from the last 16 ciphertext bytes of the first half, so the first call
  // must finish writing cipher before this one.
  EncryptHalfSector(key, cipher + kHalf - 16, work + kHalf, cipher + kHalf, kHalf / 16);

  SecureWipe(work, sizeof work);
  SecureWipe(reg, sizeof reg);
}

bool EncryptPayload(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                    const Bytes& payload, Bytes& out) {
  const std::uint64_t sectors = (payload.size() + kSectorSize - 1) / kSectorSize;
  if (sectors > 0x100000000ull) return false;
  out.assign(static_cast<std::size_t>(sectors) * kSectorSize, 0);
  std::uint8_t plain[kSectorSize];
  bool ok = true;
  for (std::uint64_t s = 0; s < sectors && ok; ++s) {
    const std::size_t at = static_cast<std::size_t>(s) * kSectorSize;
    const std::size_t n = payload.size() - at < kSectorSize ? payload.size() - at : kSectorSize;
    std::memcpy(plain, payload.data() + at, n);
    // Random fill rather than zeros: nothing in the last sector is predictable.
    if (n < kSectorSize) ok = SecureRandomBytes(plain + n, kSectorSize - n);
    if (ok) EncryptSector(trailer, key, static_cast<std::uint32_t>(s), plain, out.data() + at);
  }
  SecureWipe(plain, sizeof plain);
  if (!ok) out.clear();
  return ok;
}

}  // namespace krv
