// The trailer record: little-endian fields at fixed positions, and the three
// outcomes of loading it from the end of a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive/trailer.h"
#include "platform/file_system.h"

namespace krv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A stored trailer with recognisable field bytes.
Bytes StoredTrailer(const char* magic = "QELSDA") {
  // Lays out the 44-byte record: magic at 0-5, data offset at 6-9, payload length at 10-17,
  // reserved at 18-25, salt at 26-33, iteration count at 34-35 and check value at 36-43. Only the
  // six magic bytes vary with the argument, so a case can differ from a good trailer by its magic
  // alone.
  Bytes t(44);
  std::memcpy(t.data(), magic, 6);
  // Read little-endian, these bytes give 0x86543210, whose top bit makes the signed 32-bit offset
  // negative.
  const std::uint8_t offset[4] = {0x10, 0x32, 0x54, 0x86};  // negative as signed
  const std::uint8_t length[8] = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
  std::memcpy(t.data() + 6, offset, 4);
  std::memcpy(t.data() + 10, length, 8);
  for (int i = 0; i < 8; ++i) t[18 + i] = std::uint8_t(0xA0 + i);  // reserved
  for (int i = 0; i < 8; ++i) t[26 + i] = std::uint8_t(0xB0 + i);  // salt
  // Iteration count 0x1234, low byte first.
  t[34] = 0x34;
  t[35] = 0x12;
  for (int i = 0; i < 8; ++i) t[36 + i] = std::uint8_t(0xC0 + i);  // check value
  return t;
}

std::string WriteTemp(const std::string& name, const Bytes& content) {
  // Each case gets its own file name in the test temp directory; empty content skips the write and
  // leaves a zero-length file.
  const std::string path = ::testing::TempDir() + "krv_trailer_" + name;
  File f = FileOpen(path, "wb");
  EXPECT_TRUE(f);
  if (!content.empty()) {
    EXPECT_TRUE(FileWrite(f, content.data(), content.size()));
  }
  EXPECT_TRUE(FileClose(f));
  return path;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ArchiveTrailer, AccessorsReadAndWriteLittleEndian) {
  const Bytes stored = StoredTrailer();
  ArchiveTrailer t;
  std::memcpy(t.bytes, stored.data(), 44);
  EXPECT_EQ(t.dataOffset(), static_cast<std::int32_t>(0x86543210u));
  EXPECT_EQ(t.payloadLength(), 0x0102030405060708LL);
  EXPECT_EQ(t.iterationCount(), 0x1234);
  EXPECT_EQ(t.salt(), t.bytes + 26);
  EXPECT_EQ(t.checkValue(), t.bytes + 36);

  ArchiveTrailer u;
  std::memcpy(u.bytes, stored.data(), 44);
  // Zero exactly the bytes the three setters own, so the comparison below holds only if every one
  // of them is written back in little-endian order.
  std::memset(u.bytes + 6, 0, 12);
  std::memset(u.bytes + 34, 0, 2);
  u.setDataOffset(static_cast<std::int32_t>(0x86543210u));
  u.setPayloadLength(0x0102030405060708LL);
  u.setIterationCount(0x1234);
  EXPECT_EQ(0, std::memcmp(u.bytes, stored.data(), 44));
  EXPECT_EQ(TrailerSize(), 44);
}

TEST(ArchiveTrailer, LoadOutcomes) {
  const Bytes trailer = StoredTrailer();
  const Bytes prefix = {'M', 'Z', 0x90, 0x00, 0xFF, 0x12, 0x34};
  struct Case {
    const char* name;
    Bytes content;
    TrailerLoad expected;
  };
  // A trailer must end the file exactly: one extra byte, one missing byte or no bytes at all fail.
  // The magic compares case-sensitively, and a change in its sixth byte alone is enough to refuse
  // it.
  const Case cases[] = {
      {"exact", trailer, TrailerLoad::Loaded},
      {"prefixed", Concat(prefix, trailer), TrailerLoad::Loaded},
      {"appended", Concat(Concat(prefix, trailer), Bytes{0}), TrailerLoad::NotAnArchive},
      {"short", Bytes(trailer.begin(), trailer.end() - 1), TrailerLoad::NotAnArchive},
      {"empty", Bytes(), TrailerLoad::NotAnArchive},
      {"case", StoredTrailer("QELsda"), TrailerLoad::NotAnArchive},
      {"lastbyte", StoredTrailer("QELSDB"), TrailerLoad::NotAnArchive},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemp(c.name, c.content);
    ArchiveTrailer t;
    // Prefilling with 0x5A shows that a successful load overwrites all 44 bytes from the file.
    std::memset(t.bytes, 0x5A, 44);
    EXPECT_EQ(LoadTrailer(path, t), c.expected);
    if (c.expected == TrailerLoad::Loaded) {
      EXPECT_EQ(0, std::memcmp(t.bytes, trailer.data(), 44));
    }
    FsDeleteFile(path);
  }
}

// Too short to seek to a trailer: the record is cleared, not left stale.
TEST(ArchiveTrailer, ShortFileWithMagicLeavesAClearedRecord) {
  const Bytes trailer = StoredTrailer();
  // 43 bytes starting with a valid magic, one short of a record.
  const Bytes shortFile(trailer.begin(), trailer.begin() + 43);
  const std::string path = WriteTemp("short_magic", shortFile);
  ArchiveTrailer t;
  std::memset(t.bytes, 0x5A, 44);
  EXPECT_EQ(LoadTrailer(path, t), TrailerLoad::NotAnArchive);
  for (std::uint8_t b : t.bytes) EXPECT_EQ(b, 0);
  FsDeleteFile(path);
}

// A path that does not exist gives CannotOpen, an outcome distinct from NotAnArchive.
TEST(ArchiveTrailer, MissingFileCannotBeOpened) {
  ArchiveTrailer t;
  EXPECT_EQ(LoadTrailer(::testing::TempDir() + "krv_trailer_does_not_exist", t),
            TrailerLoad::CannotOpen);
}

// Nothing but the magic is judged here: zero counts and lengths and an offset
// past the end of the file are the extraction's business.
TEST(ArchiveTrailer, OddFieldValuesAreAccepted) {
  ArchiveTrailer stored;
  std::memset(stored.bytes, 0, 44);
  std::memcpy(stored.bytes, "QELSDA", 6);
  // 0x7FFFFFFF is the largest positive signed offset.
  stored.setDataOffset(0x7FFFFFFF);
  stored.setPayloadLength(0);
  stored.setIterationCount(0);
  const std::string path =
      WriteTemp("odd", Bytes(stored.bytes, stored.bytes + 44));
  ArchiveTrailer t;
  ASSERT_EQ(LoadTrailer(path, t), TrailerLoad::Loaded);
  EXPECT_EQ(t.dataOffset(), 0x7FFFFFFF);
  EXPECT_EQ(t.payloadLength(), 0);
  EXPECT_EQ(t.iterationCount(), 0);
  FsDeleteFile(path);
}

}  // namespace
}  // namespace krv
