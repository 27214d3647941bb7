// The extraction engine on archives from the writer. The reference below is
// the byte-at-a-time loop with 512-byte buffers; the engine, which moves
// runs, must give exactly its events, result and files.
#include "archive/extraction_events.h"
#include "archive/extract_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "archive/entry_stream_parser.h"
#include "archive/inflate_payload.h"
#include "archive/payload_reader.h"
#include "crypto/key_derivation.h"
#include "extraction_fixture.h"
#include "platform/fault_injection.h"
#include "tools/archive_writer.h"
#include "tools/zlib_stream.h"

namespace krv {
namespace {

using namespace testing_support;
using K = ExtractEventKind;

// Seals every test archive, and Seal checks it again to derive the key that both ExtractArchive
// and Reference decipher with.
const char kPassphrase[] = "reference";

// A sealed archive on disk, with the trailer and key an extraction needs; each instance owns its
// scratch directory, so the archive file is removed along with it.
struct TestArchive {
  ScratchDir scratch;
  // Declared after scratch, so scratch already exists when this initializer calls dir(); swapping
  // the two members would call dir() on an unconstructed ScratchDir.
  std::string path = scratch.dir() + "a.vxa";
  ArchiveTrailer trailer{};
  // Filled by VerifyPassphrase in Seal and released in the destructor.
  Cast5KeySchedule* key = nullptr;

  // Deflates the entry stream at the given level; an empty stream is not deflated, so its archive
  // gets a zero-length payload.
  explicit TestArchive(const std::string& entries, int level = 6) {
    Bytes stream(entries.begin(), entries.end());
    Bytes payload;
    if (!entries.empty()) {
      EXPECT_TRUE(DeflateBytes(stream, level, payload));
    }
    Seal(payload);
  }
  // Seals the payload exactly as given, so tests can damage, cut or hand-build it; the bool only
  // selects this overload.
  TestArchive(const Bytes& payload, bool) { Seal(payload); }
  ~TestArchive() { FreeArchiveKey(key); }

  void Seal(const Bytes& payload) {
    ArchiveWriteOptions options;
    options.passphrase = kPassphrase;
    options.trailer.iterationCount = 0;
    Bytes archive;
    std::string error;
    EXPECT_TRUE(SealPayload(payload, options, archive, error)) << error;
    WriteHostFile(path, std::string(archive.begin(), archive.end()));
    // The trailer is copied from the last 44 bytes of the sealed archive. Tests that edit this
    // copy change only what the extraction is told, not the file.
    std::memcpy(trailer.bytes, archive.data() + archive.size() - 44, 44);
    // Derives the key from the trailer's key-derivation fields into key; the test fails here if
    // the passphrase is not judged right.
    EXPECT_EQ(VerifyPassphrase(kPassphrase, &key, trailer.keyDerivation()), PassphraseVerdict::Right);
  }
};

// What one run yields; ExpectSameOutcome compares result, events and disk, and only Engine fills
// allocations.
struct Outcome {
  Result result;
  std::vector<RecordedEvent> events;
  std::map<std::string, std::string> disk;
  std::uint64_t allocations = 0;  // heap blocks taken inside the extraction
};

// fault: an operation made to fail (its n-th call inside the extraction).
Outcome Engine(const TestArchive& a, const std::string& outDir, Recorder rec = Recorder(),
               FaultOp fault = FaultOp::Count, std::uint64_t n = 0,
               SectorReading reading = SectorReading::Auto,
               InflateEngine engine = kDefaultInflateEngine) {
  // Used only when outDir is empty; a given outDir is both the target and the snapshot root, so
  // the caller decides what is there beforehand.
  ScratchDir out;
  std::string dir = outDir.empty() ? out.dir() : outDir;
  CreatedItem* items = nullptr;
  // The output directory heads the created-items list as a kept directory, as in Reference, so
  // both runs start from the same list.
  PushCreatedItem(items, dir, std::string(), ItemKind::KeptDirectory);
  FaultReset();
  // FaultOp::Count means nothing is armed; any other operation fails on its n-th call during
  // ExtractArchive.
  if (fault != FaultOp::Count) FaultArm(fault, n);
  const Result r =
      ExtractArchive(a.trailer, a.key, items, a.path, dir, Recorder::Callback, &rec, reading, engine);
  // Read before FaultReset, so the out-of-memory test can aim an injected failure at the last
  // allocation of a full run.
  const std::uint64_t allocations = FaultCount(FaultOp::Alloc);
  FaultReset();
  KeepCreatedItems(items);
  return {r, rec.events, Snapshot(outDir.empty() ? out.root() : outDir), allocations};
}

// The loop as a 512-byte-buffer, byte-at-a-time program would run it.
void ReferenceInflate(ExtractionState& state) {
  // Payload bytes are read one at a time into a 512-byte input buffer, and inflate writes into a
  // 512-byte output buffer. Each handed-on group reaches ConsumeEntryByte byte by byte, and these
  // events, results and files are what the engine must reproduce.
  z_stream zs{};
  ASSERT_EQ(inflateInit(&zs), Z_OK);
  std::uint8_t in[512];
  std::uint8_t out[512];
  auto hand = [&](const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) ConsumeEntryByte(state, p[i]);
  };
  // Becomes -1 once ReadPayloadByte reports the end; after that no input is read and inflate is
  // called with Z_FINISH.
  int last = 0;
  zs.next_out = out;
  zs.avail_out = 512;
  int rc;
  for (;;) {
    int flush = Z_NO_FLUSH;
    if (last == -1) {
      flush = Z_FINISH;
    } else if (zs.avail_in == 0) {
      // Refills only when the input is used up. A short fill, such as 300 bytes at the payload's
      // end, still goes to inflate before the Z_FINISH calls.
      uInt n = 0;
      while (n < 512) {
        const int b = ReadPayloadByte(state);
        if (b < 0) {
          last = -1;
          break;
        }
        in[n++] = static_cast<std::uint8_t>(b);
      }
      zs.next_in = in;
      zs.avail_in = n;
    }
    rc = inflate(&zs, flush);
    // Here output is handed on only as whole 512-byte groups; a partly filled buffer waits for
    // more output or for the stream end.
    if (rc == Z_OK && zs.avail_out == 0) {
      hand(out, 512);
      zs.next_out = out;
      zs.avail_out = 512;
    }
    // On Z_BUF_ERROR the output so far is handed on and the area doubles (512, 1024, 2048, …),
    // with inflate called again each time. This stops when inflate returns another code or the
    // size reaches kMaxDrainArea.
    if (rc == Z_BUF_ERROR) {
      std::size_t size = 512;
      std::uint8_t* area = out;
      std::uint8_t* heap = nullptr;
      while (rc == Z_BUF_ERROR && size < kMaxDrainArea) {
        // The first pass hands on the bytes already in the 512-byte buffer; later passes hand on
        // what the previous heap area received.
        hand(area, size - zs.avail_out);
        size *= 2;
        heap = static_cast<std::uint8_t*>(std::realloc(heap, size));
        area = heap;
        zs.next_out = area;
        zs.avail_out = static_cast<uInt>(size);
        rc = inflate(&zs, last == -1 ? Z_FINISH : Z_NO_FLUSH);
      }
      // Hands on what the last area received, whether the loop ended on a new return code or on
      // the size limit.
      hand(area, size - zs.avail_out);
      std::free(heap);
      // Restores the stack buffer so the main loop continues with 512-byte output.
      zs.next_out = out;
      zs.avail_out = 512;
    }
    // Z_OK continues. Z_STREAM_END hands on the rest of the buffer and stops, and any other code
    // stops without handing on the partial buffer.
    if (rc == Z_OK) continue;
    if (rc == Z_STREAM_END) hand(out, 512 - zs.avail_out);
    break;
  }
  // A payload that ran out before inflate took any byte counts as empty and is not a failure; this
  // is how a zero-length payload succeeds.
  const bool empty = last == -1 && zs.total_in == 0;
  inflateEnd(&zs);
  // A failure already recorded while parsing entries is kept. Otherwise a stream that did not end
  // properly fails with kResultBadParams, naming the path CurrentEntryPath gives.
  if (rc != Z_STREAM_END && !empty && state.error == kResultOk)
    FailExtraction(state, kResultBadParams, CurrentEntryPath(state));
}

// Runs the extraction by hand around ReferenceInflate, with 512-byte plain and cipher buffers, and
// emits the closing Progress event itself.
Outcome Reference(const TestArchive& a, Recorder rec = Recorder()) {
  ScratchDir out;
  std::string dir = out.dir();
  std::uint8_t plain[512], cipher[512];
  ExtractionState state;
  state.archive = FileOpen(a.path, "rb");
  // Reading starts at the trailer's data offset in the archive file.
  FileSeek(state.archive, a.trailer.dataOffset(), SEEK_SET);
  state.trailer = &a.trailer;
  state.archiveKey = a.key;
  state.payloadLength = a.trailer.payloadLength();
  state.plain = plain;
  state.cipher = cipher;
  state.outputDir = &dir;
  std::string archivePath = a.path;
  state.archivePath = &archivePath;
  state.callback = Recorder::Callback;
  state.context = &rec;
  PushCreatedItem(state.createdItems, dir, std::string(), ItemKind::KeptDirectory);
  ReferenceInflate(state);
  // Runs after inflate so the parser can settle the last entry; any output file still open is
  // closed next.
  FinishEntryStream(state);
  if (state.outputFile) FileClose(state.outputFile);
  // The closing Progress reports the payload length as both done and total, as the engine's last
  // event does in the expected lists.
  ExtractEvent last;
  last.kind = K::Progress;
  last.done = static_cast<std::uint64_t>(state.payloadLength);
  last.total = state.payloadLength;
  Recorder::Callback(last, &rec);
  KeepCreatedItems(state.createdItems);
  // allocations stays 0; only result, events and disk are compared.
  return {state.error, rec.events, Snapshot(out.root())};
}

// Paths in events name the scratch directory of each run; compare them
// relative to it.
void ExpectSameOutcome(Outcome engine, Outcome reference) {
  // Cuts each path up to the first separator after "krv_", the prefix of every ScratchDir name. A
  // path ending in krv_Suite_Test_3\d\f becomes \d\f, so both runs compare equal. Paths without
  // the prefix, such as "", are left as they are.
  auto strip = [](std::vector<RecordedEvent>& events) {
    for (RecordedEvent& e : events) {
      const std::size_t at = e.path.find("krv_");
      const std::size_t slash = e.path.find_first_of("\\/", at);
      if (at != std::string::npos && slash != std::string::npos) e.path = e.path.substr(slash);
    }
  };
  strip(engine.events);
  strip(reference.events);
  EXPECT_EQ(engine.result, reference.result);
  EXPECT_EQ(engine.events, reference.events);
  EXPECT_EQ(engine.disk, reference.disk);
}

// Deterministic bytes: the same n and seed always give the same string, so both runs see the same
// data, and it does not compress.
std::string PseudoRandom(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    // A linear congruential step; each character is the state's top 8 bits after the step.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// A fixed stream checked against its exact events: an opening Progress of 0 of the payload length,
// Creating for each item, ChooseOutput for the file, and a final Progress of the full length.
TEST(ExtractArchive, ExampleStreamEventsFromFirstToFinalProgress) {
  const unsigned char example[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x64,
                                   0x00, 0x03, 0,    0,    0,    0,    0,    0,    0,
                                   0x64, 0x2F, 0x66, 0x00, 0x61, 0x62, 0x63};
  TestArchive a(std::string(reinterpret_cast<const char*>(example), sizeof example));
  ScratchDir out;
  // outDir is given with a trailing backslash, so Engine writes into this ScratchDir and takes the
  // snapshot at its root.
  const Outcome o = Engine(a, out.root() + "\\");
  const std::int64_t total = a.trailer.payloadLength();
  // Expected paths use backslashes, as events do, whatever the host's separator.
  const std::string d = InternalPath(out.dir()) + "d";
  const std::vector<RecordedEvent> expected = {
      {K::Progress, "", 0, total, 0},
      {K::Creating, d, 0, 0, 0},
      {K::Creating, d + "\\f", 0, 0, 0},
      {K::ChooseOutput, d + "\\f", 0, 0, 0},
      {K::Progress, "", static_cast<std::uint64_t>(total), total, 0},
  };
  EXPECT_EQ(o.result, kResultOk);
  EXPECT_EQ(o.events, expected);
  EXPECT_EQ(o.disk, (std::map<std::string, std::string>{{"d", "<dir>"}, {"d/f", "abc"}}));
}

TEST(ExtractArchive, RunsGiveTheSameEventsAndFilesAsTheByteLoop) {
  // Many entries across many sectors, so that Progress events fall between
  // entries; text-like and incompressible data; a zero tail long enough to
  // drain through the heap area; a stored stream that ends on a sector.
  std::string many;
  // Sizes are i*97 % 3001, plus 1 unless i is a multiple of 5. So i=1 gives 98 random bytes, i=3
  // gives 292 copies of 'd', i=5 gives 485 random bytes and i=0 gives an empty file.
  for (int i = 0; i < 120; ++i) {
    const std::string name = "dir" + std::to_string(i % 7) + "/f" + std::to_string(i);
    // True only for i from 0 to 6, so directories dir0 to dir6 come before the first file placed
    // in each.
    if (i % 7 == i) many += Entry(-1, "dir" + std::to_string(i));
    many += Entry(static_cast<std::int64_t>(i * 97 % 3001) + (i % 5 == 0 ? 0 : 1), name,
                  i % 3 ? PseudoRandom(i * 97 % 3001 + (i % 5 == 0 ? 0 : 1), i)
                        : std::string(i * 97 % 3001 + (i % 5 == 0 ? 0 : 1), 'a' + i % 26));
  }
  // 3 MiB of zeros at level 9 shrinks so far that one inflate call yields more than 512 bytes,
  // which takes the drain path.
  const std::string zeroTail = Entry(1, "head", "h") + Entry(3 << 20, "zeros", std::string(3 << 20, '\0'));
  // Stored (level 0): 11 bytes of framing around one block, 5120 in all.
  const std::string onSector = Entry(5099, "f", PseudoRandom(5099, 9));
  struct Case {
    const char* name;
    std::string stream;
    int level;
  };
  const Case cases[] = {{"many", many, 6}, {"zero tail", zeroTail, 9}, {"on a sector", onSector, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive a(c.stream, c.level);
    if (c.level == 0) {
      // At level 0, the 5099 data bytes plus 8 size bytes and "f" with its terminator make 5109
      // stream bytes, and the framing brings this to 5120: exactly ten 512-byte sectors.
      EXPECT_EQ(a.trailer.payloadLength(), 5120);
    }
    // Engine and Reference each use their own scratch directory; ExpectSameOutcome's path
    // stripping makes their event paths comparable.
    const Outcome engine = Engine(a, "");
    EXPECT_EQ(engine.result, kResultOk);
    ExpectSameOutcome(engine, Reference(a));
  }
}

TEST(ExtractArchive, DamagedOrTruncatedPayloadFailsAsTheByteLoopWould) {
  std::string stream;
  // 20 entries of 2000 random bytes, about 40 KB, so the damage falls well inside the stream.
  for (int i = 0; i < 20; ++i) stream += Entry(2000, "f" + std::to_string(i), PseudoRandom(2000, i));
  struct Case {
    const char* name;
    std::int64_t flipAt;        // a ciphertext byte to change, or -1
    std::int64_t lengthChange;  // added to payloadLength
  };
  // Flipping ciphertext byte 9000 damages one sector. The two length changes keep the file intact
  // but tell the extraction to stop 3000 or 1 bytes early, so the stream is unfinished or lacks
  // its last byte.
  const Case cases[] = {{"flipped byte", 9000, 0}, {"truncated", -1, -3000}, {"cut by one", -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive a(stream);
    std::string bytes = ReadHostFile(a.path);
    if (c.flipAt >= 0) bytes[c.flipAt] = static_cast<char>(bytes[c.flipAt] ^ 0x40);
    // Changes the in-memory trailer only; the file keeps its original trailer bytes.
    a.trailer.setPayloadLength(a.trailer.payloadLength() + c.lengthChange);
    WriteHostFile(a.path, bytes);
    const Outcome engine = Engine(a, "");
    // Every case must fail with kResultBadParams, reported as an Error event just before the final
    // Progress.
    EXPECT_EQ(engine.result, kResultBadParams);
    ASSERT_GE(engine.events.size(), 2u);
    EXPECT_EQ(engine.events[engine.events.size() - 2].kind, K::Error);
    EXPECT_EQ(engine.events.back().kind, K::Progress);
    ExpectSameOutcome(engine, Reference(a));
  }
}

TEST(ExtractArchive, BadCheckValueAfterMuchOutputKeepsWhatTheByteLoopHandsOn) {
  // The call that meets the damage has produced hundreds of KiB first: every
  // whole 512-byte group of it reaches the file, as in the byte loop.
  const std::string zeros = Entry(1, "head", "h") + Entry(3 << 20, "zeros", std::string(3 << 20, '\0'));
  Bytes payload;
  ASSERT_TRUE(DeflateBytes(Bytes(zeros.begin(), zeros.end()), 9, payload));
  // The last payload byte is the final byte of the stream's check value, so all data inflates and
  // only the check fails.
  payload.back() ^= 0x01;
  TestArchive a(payload, true);
  const Outcome engine = Engine(a, "");
  EXPECT_EQ(engine.result, kResultBadParams);
  ExpectSameOutcome(engine, Reference(a));
}

TEST(ExtractArchive, AnEntryFailureThatDamageCanCauseWaitsForTheCheckOfTheRest) {
  // Entries after the failing one must never be created nor announced; the
  // one Error event names the real cause: the archive when the payload is
  // damaged, the entry when it is sound.
  ScratchDir scratch;
  // One fixed output directory, recreated for each case, so a file can be placed there before a
  // run.
  const std::string out = scratch.dir() + "out\\";
  const std::string tooLong(240, 'L');
  // Long enough that the entries before it reach the parser before the
  // check value is met (the output of the call that fails is dropped).
  const std::string later =
      Entry(1, "later", "z") + Entry(-1, "later dir") + Entry(6000, "later big", PseudoRandom(6000, 1));
  struct Case {
    const char* name;
    std::string failing;  // the entry that fails, after "first"
    enum { kSound, kBadCheck, kCutAfterFailing } damage;
    bool existingFile;    // "first" is already on disk
    Result result;
    const char* errorPath;  // "": no Error event; "archive": the archive
  };
  // In errorPath, "archive" stands for the archive path and "long" for the 240-character name; the
  // Error code must equal the run's result.
  const Case cases[] = {
      {"over-long name, sound", Entry(-1, tooLong), Case::kSound, false, kResultBufferTooSmall, "long"},
      {"over-long name, cut right after it", Entry(-1, tooLong), Case::kCutAfterFailing, false,
       kResultBadParams, "archive"},
      {"over-long name, bad check", Entry(-1, tooLong), Case::kBadCheck, false, kResultBadParams, "archive"},
      {"unsafe path, sound", Entry(3, "..\\x", "bad"), Case::kSound, false, kResultBadParams, "..\\x"},
      {"unsafe path, bad check", Entry(3, "..\\x", "bad"), Case::kBadCheck, false, kResultBadParams,
       "archive"},
      {"name this run wrote, sound", Entry(1, "first", "2"), Case::kSound, false, kResultFileExists, ""},
      {"name this run wrote, bad check", Entry(1, "first", "2"), Case::kBadCheck, false, kResultBadParams,
       "archive"},
      {"empty file name, bad check", Entry(0, ""), Case::kBadCheck, false, kResultBadParams, "archive"},
      {"file there before the run, bad check", Entry(1, "x", "x"), Case::kBadCheck, true,
       kResultFileExists, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = Entry(1, "first", "1");
    // Stored, so that stream offsets are payload offsets: zlib header (2)
    // and one stored block header (5).
    const std::string stream = head + c.failing + later;
    Bytes payload;
    ASSERT_TRUE(DeflateBytes(Bytes(stream.begin(), stream.end()), 0, payload));
    // Flips the check value's last byte, so the damage is found only after every entry has been
    // inflated.
    if (c.damage == Case::kBadCheck) payload.back() ^= 0x01;
    // Keeps the zlib header, the stored block header and the entries up to the end of the failing
    // one. For the unsafe path that is 2+5+15+16 = 38 bytes, and no check value follows.
    if (c.damage == Case::kCutAfterFailing) payload.resize(2 + 5 + head.size() + c.failing.size());
    TestArchive a(payload, true);
    // Clears what the previous case left.
    fs::remove_all(HostPath(out));
    fs::create_directories(HostPath(out));
    if (c.existingFile) WriteHostFile(out + "first", "mine");
    Recorder rec;
    // ChooseOutput refuses any path already on disk, which gives the kResultFileExists cases.
    rec.refuseExisting = true;
    const Outcome o = Engine(a, out, rec);
    EXPECT_EQ(o.result, c.result);
    // events[0] is the opening Progress; "first" is always created before the failing entry.
    EXPECT_EQ(o.events[1], (RecordedEvent{K::Creating, InternalPath(out) + "first", 0, 0, 0}));
    std::vector<RecordedEvent> errors;
    for (const RecordedEvent& e : o.events) {
      // No event may name an entry after the failing one.
      EXPECT_EQ(e.path.find("later"), std::string::npos) << e;
      if (e.kind == K::Error) errors.push_back(e);
    }
    const std::string errorPath = std::string(c.errorPath) == "archive" ? a.path
                                  : std::string(c.errorPath) == "long" ? tooLong
                                                                       : c.errorPath;
    if (errorPath.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(errors, (std::vector<RecordedEvent>{{K::Error, errorPath, 0, 0, c.result}}));
    }
    // Whatever the failure, the run ends with the final Progress event, and none of the later
    // entries reach the disk.
    EXPECT_EQ(o.events.back().kind, K::Progress);
    EXPECT_EQ(o.disk.count("later"), 0u);
    EXPECT_EQ(o.disk.count("later dir"), 0u);
    // The file placed there before the run keeps its content; the run's "first" is refused, not
    // written over it.
    if (c.existingFile) {
      EXPECT_EQ(ReadHostFile(out + "first"), "mine");
    }
  }
}

TEST(ExtractArchive, ThreadedReadingRunsAsInlineReadingAndTheByteLoop) {
  // About 1.3 MiB of payload: the ring of deciphered blocks wraps several
  // times, and a stop early in the run leaves the worker waiting on a full
  // ring.
  std::string stream;
  for (int i = 0; i < 90; ++i)
    stream += Entry(15000, "d" + std::to_string(i % 4) + "/f" + std::to_string(i), PseudoRandom(15000, i));
  struct Case {
    const char* name;
    std::int64_t flipAt;    // a ciphertext byte to change, or -1
    std::int64_t cutAt;     // the archive file's new length, or -1
    int refuseProgress;     // the Progress event answered with a stop, or -1
  };
  const Case cases[] = {
      {"whole run", -1, -1, -1},
      {"stopped at the third Progress event", -1, -1, 2},
      {"stopped at the 200th Progress event", -1, -1, 199},
      {"damaged sector", 700000, -1, -1},
      {"file cut in the middle", -1, 400000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At level 0, 90 entries of 15000 random bytes give about 1.35 MB of payload, so offsets
    // 400000 and 700000 lie inside it.
    TestArchive a(stream, 0);
    std::string bytes = ReadHostFile(a.path);
    if (c.flipAt >= 0) bytes[c.flipAt] = static_cast<char>(bytes[c.flipAt] ^ 0x40);
    if (c.cutAt >= 0) bytes.resize(c.cutAt);
    WriteHostFile(a.path, bytes);
    Recorder rec;
    // Engine and Reference take the Recorder by value, so each run starts from this one, with no
    // events and progressSeen 0.
    rec.refuseProgressAt = c.refuseProgress;
    // Same archive and answers, once with inline sector reading and once threaded.
    const Outcome inlined = Engine(a, "", rec, FaultOp::Count, 0, SectorReading::Inline);
    const Outcome threaded = Engine(a, "", rec, FaultOp::Count, 0, SectorReading::Threaded);
    // A refusal makes kResultUserCancel the result, and the refused Progress is second to last,
    // followed only by the final one.
    if (c.refuseProgress >= 0) {
      EXPECT_EQ(threaded.result, kResultUserCancel);
      int progress = 0;
      for (const RecordedEvent& e : threaded.events) progress += e.kind == K::Progress;
      EXPECT_EQ(progress, c.refuseProgress + 2);  // the refused one, then the final one
      ASSERT_GE(threaded.events.size(), 2u);
      EXPECT_EQ(threaded.events[threaded.events.size() - 2].kind, K::Progress);
    }
    // Threaded reading must match both the byte loop and inline reading in result, events and
    // files.
    ExpectSameOutcome(threaded, Reference(a, rec));
    ExpectSameOutcome(threaded, inlined);
  }
}

#if KRV_HAVE_ISAL
// ISA-L answers truncation, bad check values, trailing bytes and damage
// differently from zlib; through the loop both engines must give the byte
// loop's result, events and files on the same payloads.
TEST(ExtractArchive, IsalAndZlibEnginesGiveTheByteLoopsOutcome) {
  // 190 KiB of output in several deflate blocks: ISA-L takes over from zlib
  // after the first 32 KiB, so damage falls on both sides of the hand-over.
  std::string entries = Entry(-1, "d");
  // Sizes grow by 211 from 700; every third file, starting at i=0, is one repeated letter and the
  // others are random.
  for (int i = 0; i < 40; ++i)
    entries += Entry(700 + i * 211, "d/f" + std::to_string(i),
                     i % 3 ? PseudoRandom(700 + i * 211, i) : std::string(700 + i * 211, 'a' + i));
  const Bytes plain(entries.begin(), entries.end());
  Bytes deflated, stored;
  ASSERT_TRUE(DeflateBytes(plain, 6, deflated));
  ASSERT_TRUE(DeflateBytes(plain, 0, stored));
  // Sets CMF, keeps FLG's top three bits and sets the low five so that CMF*256+FLG is a multiple
  // of 31. With 0x78 and 0x20, 30752 = 31*992, so FLG stays 0x20. With 0x88 and 0x00, 34816 leaves
  // 3, so FLG becomes 0x1C.
  auto withHeader = [](Bytes b, std::uint8_t cmf, std::uint8_t flg) {
    b[0] = cmf;
    b[1] = static_cast<std::uint8_t>((flg & 0xE0) | (31 - ((cmf << 8) | (flg & 0xE0)) % 31) % 31);
    return b;
  };

  struct Case {
    std::string name;
    Bytes payload;
  };
  // Each header case has a valid check, so only the named field differs from the sound stream.
  std::vector<Case> cases = {
      {"sound", deflated},
      {"stored blocks", stored},
      {"empty payload", Bytes()},
      {"header only", Bytes(deflated.begin(), deflated.begin() + 2)},
      {"one byte", Bytes(deflated.begin(), deflated.begin() + 1)},
      {"preset dictionary", withHeader(deflated, 0x78, 0x20)},
      {"window too large", withHeader(deflated, 0x88, 0x00)},
      {"small window", withHeader(deflated, 0x18, 0x00)},
      {"method 7", withHeader(deflated, 0x77, 0x00)},
  };
  // Junk of 1, 3, 4 and 600 bytes after a complete stream.
  for (const std::size_t extra : {1u, 3u, 4u, 600u}) {
    Bytes b = deflated;
    const std::string junk = PseudoRandom(extra, static_cast<std::uint32_t>(extra));
    b.insert(b.end(), junk.begin(), junk.end());
    cases.push_back({"trailing " + std::to_string(extra), b});
  }
  Bytes twice = deflated;
  twice.insert(twice.end(), deflated.begin(), deflated.end());
  cases.push_back({"a second stream after the first", twice});
  // Cut everywhere near the ends, in the check value, and on a grid between.
  for (const Bytes* source : {&deflated, &stored}) {
    std::vector<std::size_t> cuts;
    for (std::size_t n = 3; n < 12; ++n) cuts.push_back(n);
    for (std::size_t n = 1; n <= 6; ++n) cuts.push_back(source->size() - n);
    // The grid step is a 23rd of the size, giving about 23 more cuts spread over each source.
    for (std::size_t n = 12; n < source->size(); n += source->size() / 23) cuts.push_back(n);
    for (std::size_t n : cuts)
      cases.push_back({"cut at " + std::to_string(n) + " of " + std::to_string(source->size()),
                       Bytes(source->begin(), source->begin() + n)});
  }
  // One flipped bit: in the header, block headers, Huffman tables, data and
  // the check value.
  std::uint32_t seed = 11;
  for (const Bytes* source : {&deflated, &stored}) {
    for (int i = 0; i < 80; ++i) {
      seed = seed * 1103515245u + 12345u;
      // For i from 0 to 7 the flipped bit is in the first 8 bytes, and for i from 8 to 11 in the
      // last four bytes (size-1 down to size-4), the check value. Later flips fall at positions
      // drawn from seed.
      const std::size_t at = i < 8 ? i : i < 12 ? source->size() - (i - 7) : (seed >> 8) % source->size();
      Bytes b = *source;
      // The bit is also drawn from seed; seed starts at 11, so every run builds the same cases.
      b[at] ^= static_cast<std::uint8_t>(1u << ((seed >> 4) % 8));
      cases.push_back({"bit flip at " + std::to_string(at) + " of " + std::to_string(source->size()), b});
    }
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive a(c.payload, true);
    // One reference outcome per payload, which both engines must match.
    const Outcome reference = Reference(a);
    ExpectSameOutcome(Engine(a, "", Recorder(), FaultOp::Count, 0, SectorReading::Auto,
                             InflateEngine::Zlib), reference);
    ExpectSameOutcome(Engine(a, "", Recorder(), FaultOp::Count, 0, SectorReading::Auto,
                             InflateEngine::Isal), reference);
  }
}
#endif

TEST(ExtractArchive, EmptyPayloadExtractsNothingAndSucceeds) {
  TestArchive a(Bytes(), true);
  const Outcome o = Engine(a, "");
  EXPECT_EQ(o.result, kResultOk);
  // Only the opening and closing Progress events, both 0 of 0.
  EXPECT_EQ(o.events, (std::vector<RecordedEvent>{{K::Progress, "", 0, 0, 0}, {K::Progress, "", 0, 0, 0}}));
  EXPECT_TRUE(o.disk.empty());
}

TEST(ExtractArchive, UnusableTrailerFieldsOrArchiveNameTheArchive) {
  struct Case {
    const char* name;
    std::int32_t dataOffset;
    std::int64_t payloadLength;
    FaultOp fault;
  };
  // Fields are set in the in-memory trailer only. The third case keeps both fields non-negative
  // and makes the first file open during extraction fail.
  const Case cases[] = {
      {"negative data offset", -512, 100, FaultOp::Count},
      {"negative payload length", 0, -5, FaultOp::Count},
      {"archive cannot be reopened", 0, 100, FaultOp::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestArchive a(Entry(1, "f", "x"));
    a.trailer.setDataOffset(c.dataOffset);
    a.trailer.setPayloadLength(c.payloadLength);
    // n is 1 in every case; with FaultOp::Count nothing is armed.
    const Outcome o = Engine(a, "", Recorder(), c.fault, 1);
    EXPECT_EQ(o.result, kResultBadParams);
    // Exactly two events, the Error naming the archive and then the final Progress, and nothing
    // extracted.
    ASSERT_EQ(o.events.size(), 2u);
    EXPECT_EQ(o.events[0], (RecordedEvent{K::Error, a.path, 0, 0, kResultBadParams}));
    EXPECT_EQ(o.events[1].kind, K::Progress);
    EXPECT_TRUE(o.disk.empty());
  }
}

TEST(ExtractArchive, NoMemoryForInflateOrTheDrainAreaIsOutOfMemory) {
  // 1 MiB of zeros at level 9 needs the drain area, so the full run allocates both inflate's state
  // and that area.
  TestArchive a(Entry(1, "head", "h") + Entry(1 << 20, "zeros", std::string(1 << 20, '\0')), 9);
  const Outcome full = Engine(a, "");
  ASSERT_EQ(full.result, kResultOk);
  // The first allocation is inflate's state, the last one the drain area.
  for (std::uint64_t n : {std::uint64_t{1}, full.allocations}) {
    SCOPED_TRACE(n);
    const Outcome o = Engine(a, "", Recorder(), FaultOp::Alloc, n);
    EXPECT_EQ(o.result, kResultOutOfMemory);
    // The Error is reported just before the final Progress.
    EXPECT_EQ(o.events[o.events.size() - 2].kind, K::Error);
  }
}

TEST(ExtractArchive, ProgressRefusalStopsBeforeTheNextSectorAndIsTheResult) {
  TestArchive a(Entry(1, "f", "x"));
  Recorder rec;
  // The first Progress is refused, so no entry is read; only the opening and closing Progress
  // events are recorded.
  rec.answerProgress = kResultUserCancel;
  const Outcome o = Engine(a, "", rec);
  EXPECT_EQ(o.result, kResultUserCancel);
  EXPECT_EQ(o.events.size(), 2u);
  EXPECT_TRUE(o.disk.empty());
}

TEST(ExtractArchive, ForwardSlashesOfTheOutputDirectoryBecomeBackslashes) {
  TestArchive a(Entry(-1, "d") + Entry(1, "d/f", "x"));
  ScratchDir out;
  // The root with every separator made '/', plus a trailing '/'.
  std::string dir = out.root() + "/";
  for (char& c : dir)
    if (c == '\\') c = '/';
  CreatedItem* items = nullptr;
  Recorder rec;
  // Called directly so the test can inspect dir afterwards, which must then hold only backslashes.
  ASSERT_EQ(ExtractArchive(a.trailer, a.key, items, a.path, dir, Recorder::Callback, &rec), kResultOk);
  EXPECT_EQ(dir.find('/'), std::string::npos);
  // Event paths start with the converted directory.
  EXPECT_EQ(rec.events[1].path, dir + "d");
  KeepCreatedItems(items);
  EXPECT_EQ(ReadHostFile(out.dir() + "d\\f"), "x");
}

}  // namespace
}  // namespace krv
