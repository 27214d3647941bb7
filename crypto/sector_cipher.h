// The 512-byte sector scheme of the payload.
#pragma once
#include <cstdint>

#include "crypto/cast5.h"

namespace krv {

constexpr int kSectorSize = 512;

// salt is the archive's 8-byte salt; it and the index whiten every sector.

// Deciphers one sector; cipher and plain are separate 512-byte buffers.
void DecryptSector(const std::uint8_t* salt, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* cipher,
                   std::uint8_t* plain);

// 16-byte feedback mode over `units` units of 16 bytes; the register is four
// words whose little-endian images are the 16 register bytes.
void DecryptHalfSector(const Cast5KeySchedule* key, const std::uint32_t reg[4],
                       const std::uint8_t* in, std::uint8_t* out, int units);

// The sector checksum over plaintext bytes 0-503: the two words XORed into
// bytes 504-507 and 508-511.
void SectorChecksum(const std::uint8_t* salt, std::uint32_t sectorIndex,
                    const std::uint8_t* plain, std::uint32_t out[2]);

// The inverse of DecryptSector, for the archive writer and the tests; plain
// is not modified.
void EncryptSector(const std::uint8_t* salt, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* plain,
                   std::uint8_t* cipher);

// The enciphering direction of the 16-byte feedback mode: for each unit the
// register's two 8-byte halves are encrypted and XORed onto the plaintext,
// and the register becomes the ciphertext unit just written.
void EncryptHalfSector(const Cast5KeySchedule* key, const std::uint8_t reg[16],
                       const std::uint8_t* in, std::uint8_t* out, int units);

}  // namespace krv
