// Passphrase -> archive key, and the check of the key against the archive's
// check value.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/passphrase_verdict.h"
#include "crypto/cast5.h"

namespace krv {

// What the derivation needs from an archive; the pointers are 8 bytes each.
struct KeyDerivationParams {
  const std::uint8_t* salt = nullptr;
  std::uint16_t iterationCount = 0;
  const std::uint8_t* checkValue = nullptr;
};

// SHA-1 of the salt, then iterationCount times the passphrase followed by a
// counter byte (0, 1, ..., wrapping after 255).
void DerivePassphraseDigest(const char* passphrase, std::size_t length,
                            const std::uint8_t salt[8], std::uint16_t iterationCount,
                            std::uint8_t digest[20]);

// The check value is digest bytes 0-7 enciphered under the key made from
// digest bytes 0-15.
void MakeCheckValue(const Cast5KeySchedule* key, const std::uint8_t digest[20],
                    std::uint8_t checkValue[8]);

// Right: *keySlot holds a new 128-byte heap key (free it with FreeArchiveKey).
// Wrong or OutOfMemory: *keySlot is null.
PassphraseVerdict VerifyPassphrase(const char* passphrase, Cast5KeySchedule** keySlot,
                                   const KeyDerivationParams& params);

// Wipes the 128 bytes and frees them; null is allowed.
void FreeArchiveKey(Cast5KeySchedule* key);

}  // namespace krv
