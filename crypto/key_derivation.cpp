/*
 * Turns a passphrase into a CAST5 key schedule and tests it. SHA-1 hashes the salt and the
 * repeated passphrase, the 20-byte digest keys the cipher, and the first 8 digest bytes enciphered
 * under that key must match the archive's check value. VerifyPassphrase runs these steps in that
 * order and hands out the heap key only on a match. FreeArchiveKey wipes that key and releases it.
 */
#include "crypto/key_derivation.h"

#include <cstring>

#include "crypto/sha1.h"
#include "platform/heap.h"

namespace krv {

void DerivePassphraseDigest(const char* passphrase, std::size_t length,
                            const std::uint8_t salt[8], std::uint16_t iterationCount,
                            std::uint8_t digest[20]) {
  Sha1Context ctx;
  // Zeroes the whole context, including the block buffer that Sha1Init leaves unset.
  SecureWipe(&ctx, sizeof ctx);
  Sha1Init(&ctx);
  Sha1Update(&ctx, salt, 8);
  // The counter is one byte, so it wraps: an iterationCount of 300 appends 0 to 255 and then 0 to
  // 43, and an iterationCount of 0 hashes the salt alone.
  std::uint8_t counter = 0;
  for (unsigned i = 0; i < iterationCount; ++i) {
    Sha1Update(&ctx, passphrase, length);
    Sha1Update(&ctx, &counter, 1);
    ++counter;
  }
  std::memcpy(digest, Sha1Final(&ctx), 20);
  SecureWipe(&ctx, sizeof ctx);
}

void MakeCheckValue(const Cast5KeySchedule* key, const std::uint8_t digest[20],
                    std::uint8_t checkValue[8]) {
  Cast5Encrypt(key, digest, checkValue);
}

PassphraseVerdict VerifyPassphrase(const char* passphrase, Cast5KeySchedule** keySlot,
                                   const KeyDerivationParams& params) {
  *keySlot = nullptr;
  std::uint8_t digest[20];
  DerivePassphraseDigest(passphrase, std::strlen(passphrase), params.salt,
                         params.iterationCount, digest);

  auto* key = static_cast<Cast5KeySchedule*>(HeapAllocZeroed(sizeof(Cast5KeySchedule)));
  if (key == nullptr) {
    SecureWipe(digest, sizeof digest);
    return PassphraseVerdict::OutOfMemory;
  }
  Cast5SetKey(key, digest);
  std::uint8_t check[8];
  MakeCheckValue(key, digest, check);
  SecureWipe(digest, sizeof digest);

  // All eight bytes take part; no early exit on the first difference.
  std::uint8_t difference = 0;
  for (int i = 0; i < 8; ++i) difference |= check[i] ^ params.checkValue[i];
  SecureWipe(check, sizeof check);
  if (difference != 0) {
    FreeArchiveKey(key);
    return PassphraseVerdict::Wrong;
  }
  *keySlot = key;
  return PassphraseVerdict::Right;
}

void FreeArchiveKey(Cast5KeySchedule* key) {
  if (key == nullptr) return;
  SecureWipe(key, sizeof *key);
  HeapFree(key);
}

}  // namespace krv
