// The stored form of a whole payload: its bytes enciphered as sectors.
#pragma once
#include <cstdint>

#include "archive/trailer.h"
#include "crypto/cast5.h"
#include "tools/bytes.h"

namespace krv {

// Enciphers the payload as sectors 0, 1, ...; the last sector is filled up
// with random bytes. False when the random source fails or the payload needs
// more sectors than a 32-bit index can number.
bool EncryptPayload(const ArchiveTrailer& trailer, const Cast5KeySchedule* key,
                    const Bytes& payload, Bytes& out);

}  // namespace krv
