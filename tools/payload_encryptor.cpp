/*
 * Splits a payload into sector-sized blocks, enciphers each one with EncryptSector under its block
 * index, and writes the result into out, which is sized up to a whole number of sectors.
 */
#include "tools/payload_encryptor.h"

#include <cstring>

#include "crypto/sector_cipher.h"
#include "platform/heap.h"
#include "platform/random.h"

namespace krv {

bool EncryptPayload(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                    const Bytes& payload, Bytes& out) {
  // Rounds up: with 512-byte sectors, a 1000-byte payload needs 2 sectors and out gets 1024 bytes.
  // An empty payload gives zero sectors and an empty out.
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
    if (ok) EncryptSector(trailer.salt(), key, static_cast<std::uint32_t>(s), plain, out.data() + at);
  }
  SecureWipe(plain, sizeof plain);
  if (!ok) out.clear();
  return ok;
}

}  // namespace krv
