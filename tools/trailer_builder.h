// Makes the 44-byte trailer of a new archive and the key its payload is
// enciphered with.
#pragma once
#include <cstdint>
#include <string>

#include "archive/trailer.h"
#include "tools/writer_key.h"

namespace krv {

struct TrailerSettings {
  std::uint16_t iterationCount = 65535;  // the strongest the format allows
  bool useGivenSalt = false;             // false: a fresh random salt
  std::uint8_t salt[8] = {};
  std::uint8_t reserved[8] = {};
  std::int32_t dataOffset = 0;
  std::int64_t payloadLength = 0;
};

// Fills every byte of the trailer: magic, the settings' fields, the salt and
// the check value (digest bytes 0-7 enciphered under the key from digest
// bytes 0-15), and sets up that key. False when no random salt could be had.
bool BuildTrailer(const std::string& passphrase, const TrailerSettings& settings,
                  ArchiveTrailer& trailer, WriterKey& key);

}  // namespace krv
