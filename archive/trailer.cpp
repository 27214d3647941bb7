/*
 * Decodes and encodes the 44-byte trailer at the end of an archive, held as raw bytes. The
 * accessors read and write little-endian fields at the header's fixed offsets through LoadLe and
 * StoreLe, so the layout is the same on every host. LoadTrailer clears the record, seeks
 * TrailerSize bytes back from the end of the file and reads the fields in stored order. It accepts
 * the record only when the first six bytes equal kTrailerMagic.
 */
#include "archive/trailer.h"

#include <cstdio>
#include <cstring>

#include "platform/file_system.h"

namespace krv {
namespace {

std::uint64_t LoadLe(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  // Builds the value from the last byte down, so bytes {0x34, 0x12} with n = 2 give 0x1234.
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreLe(std::uint8_t* p, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

const char kTrailerMagic[6] = {'Q', 'E', 'L', 'S', 'D', 'A'};

std::int32_t ArchiveTrailer::dataOffset() const {
  // The 32 stored bits are reinterpreted as signed, so a stored 0xFFFFFFFF reads back as a
  // negative offset.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(LoadLe(bytes + kDataOffset, 4)));
}

std::int64_t ArchiveTrailer::payloadLength() const {
  return static_cast<std::int64_t>(LoadLe(bytes + kPayloadLength, 8));
}

std::uint16_t ArchiveTrailer::iterationCount() const {
  return static_cast<std::uint16_t>(LoadLe(bytes + kIterationCount, 2));
}

void ArchiveTrailer::setDataOffset(std::int32_t v) {
  StoreLe(bytes + kDataOffset, static_cast<std::uint32_t>(v), 4);
}

void ArchiveTrailer::setPayloadLength(std::int64_t v) {
  StoreLe(bytes + kPayloadLength, static_cast<std::uint64_t>(v), 8);
}

void ArchiveTrailer::setIterationCount(std::uint16_t v) {
  StoreLe(bytes + kIterationCount, v, 2);
}

void ReadTrailer(File& file, ArchiveTrailer& trailer) {
  // The sizes add up to 44 (6+4+8+8+8+2+8) and must stay in step with the header's offsets 0, 6,
  // 10, 18, 26, 34 and 36.
  static const int kFieldSizes[7] = {6, 4, 8, 8, 8, 2, 8};
  std::uint8_t* at = trailer.bytes;
  for (int size : kFieldSizes) {
    FileRead(file, at, static_cast<std::size_t>(size));
    at += size;
  }
}

TrailerLoad LoadTrailer(const std::string& archivePath, ArchiveTrailer& trailer) {
  std::memset(trailer.bytes, 0, sizeof trailer.bytes);
  File file = FileOpen(archivePath, "rb");
  if (!file) return TrailerLoad::CannotOpen;
  // A seek before the start fails: the file is too short to hold a trailer.
  if (!FileSeek(file, -static_cast<std::int64_t>(TrailerSize()), SEEK_END))
    return TrailerLoad::NotAnArchive;
  ReadTrailer(file, trailer);
  FileClose(file);
  return std::memcmp(trailer.bytes + ArchiveTrailer::kMagic, kTrailerMagic, 6) == 0
             ? TrailerLoad::Loaded
             : TrailerLoad::NotAnArchive;
}

}  // namespace krv
