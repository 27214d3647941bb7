/*
 * Fills a fresh archive trailer from the settings, then derives the payload key from the
 * passphrase. The order matters because the digest uses the salt just stored in the trailer.
 */
#include "tools/trailer_builder.h"

#include <cstring>

#include "crypto/key_derivation.h"
#include "platform/heap.h"
#include "platform/random.h"

namespace krv {

bool BuildTrailer(const std::string& passphrase, const TrailerSettings& settings,
                  ArchiveTrailer& trailer, WriterKey& key) {
  // Zeroing first leaves no stale bytes in fields the settings do not cover.
  std::memset(trailer.bytes, 0, sizeof trailer.bytes);
  std::memcpy(trailer.bytes + ArchiveTrailer::kMagic, kTrailerMagic, sizeof kTrailerMagic);
  trailer.setDataOffset(settings.dataOffset);
  trailer.setPayloadLength(settings.payloadLength);
  std::memcpy(trailer.bytes + ArchiveTrailer::kReserved, settings.reserved, 8);
  std::uint8_t* salt = trailer.bytes + ArchiveTrailer::kSalt;
  if (settings.useGivenSalt) {
    std::memcpy(salt, settings.salt, 8);
  } else if (!SecureRandomBytes(salt, 8)) {
    return false;
  }
  trailer.setIterationCount(settings.iterationCount);

  std::uint8_t digest[20];
  DerivePassphraseDigest(passphrase.data(), passphrase.size(), salt, settings.iterationCount,
                         digest);
  // The same digest keys the cipher and produces the check value, and is then wiped so the local
  // copy does not outlive the call.
  Cast5SetKey(key.get(), digest);
  MakeCheckValue(key.get(), digest, trailer.bytes + ArchiveTrailer::kCheckValue);
  SecureWipe(digest, sizeof digest);
  return true;
}

}  // namespace krv
