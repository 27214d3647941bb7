// The 44-byte record at the very end of every archive, kept in memory exactly
// as stored (little-endian on every host); fields are read through accessors.
#pragma once
#include <cstdint>
#include <string>

#include "crypto/key_derivation.h"

namespace krv {

class File;

struct ArchiveTrailer {
  std::uint8_t bytes[44];

  // Byte positions of the stored fields.
  static constexpr int kMagic = 0;           // 6 bytes "QELSDA"
  static constexpr int kDataOffset = 6;      // signed 32-bit
  static constexpr int kPayloadLength = 10;  // signed 64-bit
  static constexpr int kReserved = 18;       // 8 bytes, ignored
  static constexpr int kSalt = 26;           // 8 bytes
  static constexpr int kIterationCount = 34; // unsigned 16-bit
  static constexpr int kCheckValue = 36;     // 8 bytes

  std::int32_t dataOffset() const;
  std::int64_t payloadLength() const;
  const std::uint8_t* salt() const { return bytes + kSalt; }
  std::uint16_t iterationCount() const;
  const std::uint8_t* checkValue() const { return bytes + kCheckValue; }
  // Salt, iteration count and check value, pointing into this record.
  KeyDerivationParams keyDerivation() const {
    return KeyDerivationParams{salt(), iterationCount(), checkValue()};
  }

  void setDataOffset(std::int32_t v);
  void setPayloadLength(std::int64_t v);
  void setIterationCount(std::uint16_t v);
};
static_assert(sizeof(ArchiveTrailer) == 44, "stored layout");

constexpr int TrailerSize() { return 44; }

// The six bytes every trailer starts with.
extern const char kTrailerMagic[6];

// Reads the seven fields in stored order from the stream's position, each
// into its place; a short read leaves the rest of the record as it was.
void ReadTrailer(File& file, ArchiveTrailer& trailer);

enum class TrailerLoad { CannotOpen, NotAnArchive, Loaded };

TrailerLoad LoadTrailer(const std::string& archivePath, ArchiveTrailer& trailer);

}  // namespace krv
