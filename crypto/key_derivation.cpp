#include "crypto/key_derivation.h"

#include <cstring>

#include "crypto/sha1.h"
#include "platform/heap.h"

namespace krv {

bool VerifyPassphrase(const char* passphrase, Cast5KeySchedule** keySlot,
                      const ArchiveTrailer& trailer) {
  *keySlot = nullptr;

  // Message: the salt, then the passphrase followed by a wrapping counter
  // byte, once per iteration.
  Sha1Context ctx;
  SecureWipe(&ctx, sizeof ctx);
  Sha1Init(&ctx);
  Sha1Update(&ctx, trailer.salt(), 8);
  const std::size_t length = std::strlen(passphrase);
  std::uint8_t counter = 0;
  for (unsigned i = 0; i < trailer.iterationCount(); ++i) {
    Sha1Update(&ctx, passphrase, length);
    Sha1Update(&ctx, &counter, 1);
    ++counter;
  }
  const std::uint8_t* digest = Sha1Final(&ctx);

  auto* key = static_cast<Cast5KeySchedule*>(HeapAllocZeroed(sizeof(Cast5KeySchedule)));
  if (key == nullptr) {
    SecureWipe(&ctx, sizeof ctx);
    return false;
  }
  Cast5SetKey(key, digest);
  std::uint8_t check[8];
  std::memcpy(check, digest, 8);
  SecureWipe(&ctx, sizeof ctx);
  Cast5Encrypt(key, check, check);

  // All eight bytes take part; no early exit on the first difference.
  std::uint8_t difference = 0;
  for (int i = 0; i < 8; ++i) difference |= check[i] ^ trailer.checkValue()[i];
  SecureWipe(check, sizeof check);
  if (difference != 0) {
    FreeArchiveKey(key);
    return false;
  }
  *keySlot = key;
  return true;
}

void FreeArchiveKey(Cast5KeySchedule* key) {
  if (key == nullptr) return;
  SecureWipe(key, sizeof *key);
  HeapFree(key);
}

}  // namespace krv
