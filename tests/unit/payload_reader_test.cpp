// The sector reader over real enciphered sectors: what it delivers, when it
// reads, the Progress events, and positions beyond 4 GiB.
#include "archive/payload_reader.h"

#include <gtest/gtest.h>

#include "crypto/sector_cipher.h"
#include "extraction_fixture.h"
#include "tools/payload_encryptor.h"

namespace krv {
namespace {

using namespace testing_support;

// Plaintext byte derived from its payload position. The position / 251 term stops the pattern
// repeating every 256 bytes; for example, position 251 gives (1757 + 1) & 0xFF = 222.
std::uint8_t PlainByte(std::uint64_t position) {
  return static_cast<std::uint8_t>((position * 7 + position / 251) & 0xFF);
}

// `sectors` enciphered sectors numbered from firstIndex, whose plaintext is
// PlainByte of the payload position counted from firstPosition.
struct SectorFile {
  // Declared before path, because path is initialised from it and members are initialised in
  // declaration order.
  ScratchDir scratch;
  std::string path = scratch.dir() + "payload.bin";
  ArchiveTrailer trailer{};
  Cast5KeySchedule key{};

  SectorFile(std::uint32_t firstIndex, std::uint64_t firstPosition, int sectors) {
    // Only the salt is filled; the other trailer bytes stay zero from the value-initialisation.
    for (int i = 0; i < 8; ++i) trailer.bytes[ArchiveTrailer::kSalt + i] = static_cast<std::uint8_t>(0x30 + i);
    const std::uint8_t keyBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Cast5SetKey(&key, keyBytes);
    std::string file;
    for (int s = 0; s < sectors; ++s) {
      std::uint8_t plain[kSectorSize];
      std::uint8_t cipher[kSectorSize];
      for (int i = 0; i < kSectorSize; ++i)
        plain[i] = PlainByte(firstPosition + static_cast<std::uint64_t>(s) * kSectorSize + i);
      // Each sector is enciphered with its own index, firstIndex + s, so a sector deciphered under
      // the wrong index would not give PlainByte back.
      EncryptSector(trailer.salt(), &key, firstIndex + s, plain, cipher);
      file.append(reinterpret_cast<char*>(cipher), kSectorSize);
    }
    WriteHostFile(path, file);
  }
};

// Points an ExtractionState at the file, the key and the trailer. The buffers live here so the
// state's pointers stay valid for the whole run.
struct ReaderRun {
  Recorder rec;
  ExtractionState state;
  std::uint8_t plain[kSectorSize];
  std::uint8_t cipher[kSectorSize];

  ReaderRun(SectorFile& f, std::int64_t payloadLength) {
    state.archive = FileOpen(f.path, "rb");
    state.trailer = &f.trailer;
    state.archiveKey = &f.key;
    state.payloadLength = payloadLength;
    state.plain = plain;
    state.cipher = cipher;
    state.callback = Recorder::Callback;
    state.context = &rec;
  }
  // Reads to the end in runs of `run` bytes (0: byte by byte), then asks
  // twice more.
  std::vector<std::uint8_t> ReadAll(std::size_t run) {
    std::vector<std::uint8_t> got;
    int ends = 0;
    // Stops only after the end has been reported three times, so calls made after the end must
    // keep returning nothing.
    while (ends < 3) {
      if (run == 0) {
        const int b = ReadPayloadByte(state);
        if (b < 0) {
          ++ends;
        } else {
          got.push_back(static_cast<std::uint8_t>(b));
        }
        continue;
      }
      std::vector<std::uint8_t> buf(run);
      bool ended = false;
      // Appends only as many bytes as ReadPayloadRun reports.
      got.insert(got.end(), buf.begin(), buf.begin() + ReadPayloadRun(state, buf.data(), run, ended));
      if (ended) ++ends;
    }
    return got;
  }
};

TEST(PayloadReader, DeliversThePayloadAndReadsBeforeTheEndTest) {
  struct Case {
    std::int64_t length;
    std::uint32_t sectorsRead;
    std::vector<std::uint64_t> progressDone;
  };
  // With 512-byte sectors, a sector is read before the end is tested. So length 0 still reads
  // sector 0, and 5120 also reads sector 10. A Progress event comes with each sector whose index
  // is a multiple of 10 and carries its start position, so sector 10 adds 5120.
  const Case cases[] = {
      {0, 1, {0}},
      {513, 2, {0}},
      {5000, 10, {0}},
      {5120, 11, {0, 5120}},
      {5121, 11, {0, 5120}},
  };
  // Twelve sectors are enough for the longest case, which reads eleven.
  SectorFile file(0, 0, 12);
  for (const Case& c : cases) {
    // Run sizes: byte by byte, one byte, exactly a sector, and runs that straddle sector
    // boundaries.
    for (std::size_t run : {std::size_t{0}, std::size_t{1}, std::size_t{512}, std::size_t{700}}) {
      SCOPED_TRACE(::testing::Message() << "length " << c.length << " run " << run);
      ReaderRun reader(file, c.length);
      const std::vector<std::uint8_t> got = reader.ReadAll(run);
      ASSERT_EQ(got.size(), static_cast<std::size_t>(c.length));
      for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], PlainByte(i)) << i;
      // sectorIndex counts the sectors read, including the one read ahead of the end test.
      EXPECT_EQ(reader.state.sectorIndex, c.sectorsRead);
      std::vector<RecordedEvent> progress;
      for (std::uint64_t done : c.progressDone)
        progress.push_back({ExtractEventKind::Progress, "", done, c.length, 0});
      EXPECT_EQ(reader.rec.events, progress);
    }
  }
}

TEST(PayloadReader, ACallbackStopAtProgressReadsNoFurtherSector) {
  SectorFile file(0, 0, 12);
  ReaderRun reader(file, 6000);
  // The callback cancels at the Progress event of sector 0, before that sector is read.
  // sectorIndex therefore stays 0, the error is recorded, and the next call returns -1 without
  // another event.
  reader.rec.answerProgress = kResultUserCancel;
  EXPECT_EQ(ReadPayloadByte(reader.state), -1);
  EXPECT_EQ(reader.state.error, kResultUserCancel);
  EXPECT_EQ(reader.state.sectorIndex, 0u);
  EXPECT_EQ(ReadPayloadByte(reader.state), -1);
  EXPECT_EQ(reader.rec.events.size(), 1u);
}

TEST(PayloadReader, PositionsPastFourGibibytesAreCountedInSixtyFourBits) {
  // As if 2^23 sectors (exactly 4 GiB) had been read: the file holds the
  // sectors numbered 2^23 and 2^23 + 1, and the payload ends 1024 bytes on.
  const std::uint32_t first = 1u << 23;
  const std::uint64_t fourGiB = std::uint64_t{1} << 32;
  SectorFile file(first, fourGiB, 3);
  ReaderRun reader(file, static_cast<std::int64_t>(fourGiB + 1024));
  // sectorIndex 2^23 with sectorPos at a full 512 gives a position of exactly 2^32, which no
  // longer fits in 32 bits.
  reader.state.sectorIndex = first;
  reader.state.sectorPos = kSectorSize;
  EXPECT_EQ(PayloadPosition(reader.state.sectorIndex, reader.state.sectorPos), fourGiB);
  const std::vector<std::uint8_t> got = reader.ReadAll(512);
  ASSERT_EQ(got.size(), 1024u);
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], PlainByte(fourGiB + i)) << i;
  // Sector 2^23 + 2 is a multiple of 10: its Progress event counts past 2^32.
  EXPECT_EQ(reader.rec.events,
            (std::vector<RecordedEvent>{{ExtractEventKind::Progress, "", (fourGiB + 1024),
                                         static_cast<std::int64_t>(fourGiB + 1024), 0}}));
  // Three sectors are read: the two payload sectors plus the one read before the end is tested.
  EXPECT_EQ(reader.state.sectorIndex, first + 3);
}

}  // namespace
}  // namespace krv
