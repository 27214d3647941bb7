// The writing side of the 512-byte sector scheme: the stored form of a sector
// and of a whole payload.
#pragma once
#include <cstdint>

#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "tools/bytes.h"

namespace krv {

// 16-byte feedback mode, enciphering: for each unit the register's two 8-byte
// halves are encrypted and XORed onto the plaintext, and the register
// becomes the ciphertext unit just written.
void EncryptHalfSector(const Cast5KeySchedule* key, const std::uint8_t reg[16],
                       const std::uint8_t* in, std::uint8_t* out, int units);

// plain and cipher are separate 512-byte buffers; plain is not modified.
void EncryptSector(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                   std::uint32_t sectorIndex, const std::uint8_t* plain,
                   std::uint8_t* cipher);

// Enciphers the payload as sectors 0, 1, ...; the last sector is filled up
// with random bytes. False when the random source fails or the payload needs
// more sectors than a 32-bit index can number.
bool EncryptPayload(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                    const Bytes& payload, Bytes& out);

}  // namespace krv
