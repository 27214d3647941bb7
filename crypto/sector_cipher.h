// The 512-byte sector scheme of the payload.
#pragma once
#include <cstdint>

#include "archive/trailer.h"
#include "crypto/cast5.h"

namespace krv {

constexpr int kSectorSize = 512;

// Deciphers one sector; cipher and plain are separate 512-byte buffers.
void DecryptSector(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* cipher,
                   std::uint8_t* plain);

// 16-byte feedback mode over `units` units of 16 bytes; the register is four
// words whose little-endian images are the 16 register bytes.
void DecryptHalfSector(const Cast5KeySchedule* key, const std::uint32_t reg[4],
                       const std::uint8_t* in, std::uint8_t* out, int units);

// The sector checksum over plaintext bytes 0-503: the two words XORed into
// bytes 504-507 and 508-511.
void SectorChecksum(const ArchiveTrailer& trailer, std::uint32_t sectorIndex,
                    const std::uint8_t* plain, std::uint32_t out[2]);

}  // namespace krv
