#include "tools/trailer_builder.h"

#include <cstring>

#include "crypto/sha1.h"
#include "platform/heap.h"
#include "platform/random.h"

namespace krv {

void DerivePassphraseDigest(const std::string& passphrase, const std::uint8_t salt[8],
                            std::uint16_t iterationCount, std::uint8_t digest[20]) {
  Sha1Context ctx{};
  Sha1Init(&ctx);
  Sha1Update(&ctx, salt, 8);
  std::uint8_t counter = 0;
  for (unsigned i = 0; i < iterationCount; ++i) {
    Sha1Update(&ctx, passphrase.data(), passphrase.size());
    Sha1Update(&ctx, &counter, 1);
    ++counter;
  }
  std::memcpy(digest, Sha1Final(&ctx), 20);
  SecureWipe(&ctx, sizeof ctx);
}

bool BuildTrailer(const std::string& passphrase, const TrailerSettings& settings,
                  ArchiveTrailer& trailer, WriterKey& key) {
  std::memset(trailer.bytes, 0, sizeof trailer.bytes);
  std::memcpy(trailer.bytes + ArchiveTrailer::kMagic, "QELSDA", 6);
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
  DerivePassphraseDigest(passphrase, salt, settings.iterationCount, digest);
  Cast5SetKey(key.get(), digest);
  Cast5Encrypt(key.get(), digest, trailer.bytes + ArchiveTrailer::kCheckValue);
  SecureWipe(digest, sizeof digest);
  return true;
}

}  // namespace krv
