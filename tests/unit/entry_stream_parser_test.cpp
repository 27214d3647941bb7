// The entry parser on hand-made streams: events in order, what is created
// and recorded, the same outcome however the stream is split into runs.
#include "archive/entry_stream_parser.h"

#include <gtest/gtest.h>

#include "archive/created_items.h"
#include "extraction_fixture.h"
#include "platform/fault_injection.h"

namespace krv {
namespace {

using namespace testing_support;
using K = ExtractEventKind;

// Test harness around one parser run. `state` keeps pointers to this object's own `outputDir` and
// `archivePath`, so a copy's state would still point at the original's strings. `rec` receives
// every event the parser raises.
struct ParserRun {
  Recorder rec;
  ExtractionState state;
  std::string outputDir;
  std::string archivePath = "archive.vxa";

  // The output directory itself is pushed first as a KeptDirectory. Items go on the front of the
  // list, so it stays at the tail, and every expected listing below ends in "dir " + out.
  explicit ParserRun(const std::string& dir) : outputDir(dir) {
    state.outputDir = &outputDir;
    state.archivePath = &archivePath;
    state.callback = Recorder::Callback;
    state.context = &rec;
    PushCreatedItem(state.createdItems, outputDir, std::string(), ItemKind::KeptDirectory);
  }
  // Tests declare their ScratchDir before the ParserRun, so this destructor runs while the scratch
  // tree still exists. The kept items then stay for the ScratchDir to remove.
  ~ParserRun() {
    // An entry whose data has not ended can leave the output file open. It is closed before the
    // list is dropped.
    if (state.outputFile) FileClose(state.outputFile);
    KeepCreatedItems(state.createdItems);
  }
  // Hands the stream over in runs of `chunk` bytes (0: all at once).
  void Feed(const std::string& bytes, std::size_t chunk = 0) {
    // Worked example: 25 bytes in runs of 2 gives calls at offsets 0, 2, …, 24, and the last call
    // gets min(2, 1) = 1 byte. Runs of 1 split every size, path and data field across calls.
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // With empty input the chunk stays 0, but the loop condition 0 < 0 fails at once, so it never
    // spins.
    if (chunk == 0) chunk = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
      ConsumeEntryBytes(state, p + at, std::min(chunk, bytes.size() - at));
  }
  // Lists the run's items newest first, so each file or directory comes before the parent made for
  // it. Both directory kinds print as "dir ".
  std::vector<std::string> List() const {
    std::vector<std::string> l;
    for (const CreatedItem* i = state.createdItems; i; i = i->next)
      l.push_back(std::string(i->kind == ItemKind::Directory || i->kind == ItemKind::KeptDirectory
                                  ? "dir "
                                  : "file ") +
                  i->path);
    return l;
  }
};

// Size -1, "d"; size 3, "d/f", "abc".
const unsigned char kExample[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x00,
                                  0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x2F,
                                  0x66, 0x00, 0x61, 0x62, 0x63};

// The same events, items and file must come out whether the parser sees the stream byte by byte,
// in runs of 2 or 5, or whole.
TEST(EntryStream, ExampleStreamGivesTheSameEventsAndItemsInEveryRunSize) {
  const std::string stream(reinterpret_cast<const char*>(kExample), sizeof kExample);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{0}}) {
    SCOPED_TRACE(chunk);
    ScratchDir scratch;
    const std::string out = scratch.dir();
    ParserRun run(out);
    run.Feed(stream, chunk);
    EXPECT_EQ(run.state.error, kResultOk);
    // Each entry gets a Creating event; only the file entry gets a ChooseOutput. Archive '/'
    // separators appear as '\' in the joined paths.
    const std::vector<RecordedEvent> expected = {
        {K::Creating, out + "d", 0, 0, 0},
        {K::Creating, out + "d\\f", 0, 0, 0},
        {K::ChooseOutput, out + "d\\f", 0, 0, 0},
    };
    EXPECT_EQ(run.rec.events, expected);
    const std::vector<std::string> list = {"file " + out + "d\\f", "dir " + out + "d",
                                           "dir " + out};
    EXPECT_EQ(run.List(), list);
    // Without any FinishEntryStream, the parser has already closed the last file once its 3 data
    // bytes arrived and is waiting at an empty header.
    EXPECT_TRUE(run.state.inHeader);
    EXPECT_EQ(run.state.headerLength, 0u);
    EXPECT_FALSE(run.state.outputFile);
    EXPECT_EQ(ReadHostFile(out + "d\\f"), "abc");
  }
}

// "a" already exists, so only "a\b" and "a\b\c" are recorded, the deeper one newer.
TEST(EntryStream, DirectoriesOnTheWayAreRecordedButExistingOnesAreNot) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  fs::create_directories(HostPath(out + "a"));
  ParserRun run(out);
  run.Feed(Entry(-1, "a/b/c") + Entry(1, "x", "1") + Entry(0, "e"));
  EXPECT_EQ(run.state.error, kResultOk);
  const std::vector<std::string> list = {"file " + out + "e", "file " + out + "x",
                                         "dir " + out + "a\\b\\c", "dir " + out + "a\\b",
                                         "dir " + out};
  EXPECT_EQ(run.List(), list);
  EXPECT_EQ(ReadHostFile(out + "x"), "1");
  // A zero-size entry still yields an empty regular file.
  EXPECT_TRUE(fs::is_regular_file(HostPath(out + "e")));
  EXPECT_EQ(fs::file_size(HostPath(out + "e")), 0u);
}

// The first ChooseOutput carries the name joined as given, leading separator included. After the
// missing parents are made, the name is asked for again without it. There is only one Creating for
// the entry.
TEST(EntryStream, MissingParentsOfAFileAreMadeAndTheNameAskedForAgain) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  ParserRun run(out);
  run.Feed(Entry(2, "\\p\\q/f", "hi"));
  EXPECT_EQ(run.state.error, kResultOk);
  EXPECT_EQ(run.rec.Kinds(), (std::vector<K>{K::Creating, K::ChooseOutput, K::ChooseOutput}));
  EXPECT_EQ(run.rec.events[1].path, out + "\\p\\q\\f");
  EXPECT_EQ(run.rec.events[2].path, out + "p\\q\\f");
  EXPECT_EQ(ReadHostFile(out + "p\\q\\f"), "hi");
  const std::vector<std::string> list = {"file " + out + "p\\q\\f", "dir " + out + "p\\q",
                                         "dir " + out + "p", "dir " + out};
  EXPECT_EQ(run.List(), list);
}

// The failed empty file is not reported at once. The "later" entry is still read, giving two
// events before the end. Only FinishEntryStream turns the held failure into the Error event, and
// the disk is empty once it is reported.
TEST(EntryStream, EmptyFileInAMissingDirectoryCannotBeCreated) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  ParserRun run(out);
  run.Feed(Entry(0, "nodir/e") + Entry(-1, "later"));
  // Held back (the name may be garbage) until the stream has ended soundly.
  EXPECT_EQ(run.state.error, kResultOk);
  EXPECT_EQ(run.rec.events.size(), 2u);
  FinishEntryStream(run.state);
  EXPECT_EQ(run.state.error, kResultCantCreateFile);
  ASSERT_EQ(run.rec.events.size(), 3u);
  EXPECT_EQ(run.rec.events[2], (RecordedEvent{K::Error, out + "nodir\\e", 0, 0, kResultCantCreateFile}));
  EXPECT_TRUE(Snapshot(scratch.root()).empty());
}

// The callback answers ChooseOutput with kResultFileExists. That code becomes the run's error; no
// Error event follows, and the later entries raise no events at all.
TEST(EntryStream, ARefusalStopsEverythingWithoutAnErrorEvent) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  ParserRun run(out);
  run.rec.answerChoose = kResultFileExists;
  run.Feed(Entry(3, "f", "abc") + Entry(-1, "d") + Entry(1, "g", "x"));
  EXPECT_EQ(run.state.error, kResultFileExists);
  EXPECT_EQ(run.rec.Kinds(), (std::vector<K>{K::Creating, K::ChooseOutput}));
  EXPECT_TRUE(Snapshot(scratch.root()).empty());
}

// A size of -2 makes "all" take every remaining byte, fed in runs of 3. The bytes that would form
// a following entry land in the file verbatim.
TEST(EntryStream, SizeBelowMinusOneTakesTheRestOfTheStream) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  ParserRun run(out);
  const std::string rest = Entry(1, "not-an-entry", "z");
  run.Feed(Entry(-2, "all", rest), 3);
  FinishEntryStream(run.state);
  EXPECT_EQ(run.state.error, kResultOk);
  // No data length ends this file, so it is still open here and must be closed before it is read.
  FileClose(run.state.outputFile);
  EXPECT_EQ(ReadHostFile(out + "all"), rest);
}

// Each cut follows a complete entry "ok". The stream stops three bytes into the size field, inside
// an unterminated path, or after 3 of 5 data bytes.
TEST(EntryStream, AStreamCutShortIsDamaged) {
  struct Case {
    const char* name;
    std::string stream;
    bool namesFile;
  };
  const Case cases[] = {
      {"in the size", SizeField(5).substr(0, 3), false},
      {"in the path", SizeField(5) + "pa", false},
      {"in the data", Entry(5, "f", "abc"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    ParserRun run(scratch.dir());
    run.Feed(Entry(1, "ok", "k") + c.stream);
    FinishEntryStream(run.state);
    EXPECT_EQ(run.state.error, kResultBadParams);
    ASSERT_FALSE(run.rec.events.empty());
    const RecordedEvent& last = run.rec.events.back();
    EXPECT_EQ(last.kind, K::Error);
    // The Error names the archive when the stream ends before a file was named, and the file's
    // joined path when it ends in its data.
    EXPECT_EQ(last.path, c.namesFile ? scratch.dir() + "f" : "archive.vxa");
  }
}

// room is chosen so that out plus the name comes to exactly 259 bytes, which is accepted. One byte
// more yields kResultBufferTooSmall.
TEST(EntryStream, JoinedPathLimitIs259Bytes) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  const std::size_t room = 259 - out.size();
  {
    ParserRun run(out);
    run.Feed(Entry(-1, std::string(room, 'a')));
    EXPECT_EQ(run.state.error, kResultOk);
    EXPECT_TRUE(fs::is_directory(HostPath(out + std::string(room, 'a'))));
  }
  const std::string longer(room + 1, 'b');
  ParserRun run(out);
  run.Feed(Entry(-1, longer) + Entry(-1, "after"));
  // The overlong path is held back; no event is raised and the following "after" entry is not
  // extracted. The Error at the end carries the name alone, not joined to out.
  EXPECT_TRUE(run.rec.events.empty());
  FinishEntryStream(run.state);
  EXPECT_EQ(run.state.error, kResultBufferTooSmall);
  EXPECT_EQ(run.rec.events, (std::vector<RecordedEvent>{{K::Error, longer, 0, 0, kResultBufferTooSmall}}));
  EXPECT_FALSE(fs::exists(HostPath(out + longer)));
  EXPECT_FALSE(fs::exists(HostPath(out + "after")));
}

// A 400-byte path with no terminator, fed in runs of 7. The parser stops collecting at 260 bytes,
// and the Error carries exactly those first 260.
TEST(EntryStream, PathWithoutTerminatorWithin260BytesIsRefusedWithoutOverflow) {
  ScratchDir scratch;
  ParserRun run(scratch.dir());
  const std::string path(400, 'p');
  run.Feed(SizeField(-1) + path, 7);
  FinishEntryStream(run.state);
  EXPECT_EQ(run.state.error, kResultBufferTooSmall);
  EXPECT_EQ(run.rec.events, (std::vector<RecordedEvent>{{K::Error, path.substr(0, 260), 0, 0, kResultBufferTooSmall}}));
}

TEST(EntryStream, UnsafePathsAreRefusedAndNothingIsCreated) {
  const char* const unsafe[] = {
      "..",        "a/../../x",  "...",      ". .",      "a\\.. \\b", "C:\\x",  "c:x",
      "f:stream",  "a\001b",    "tab\there", "CON",      "con.txt",  "d/Nul",   "aux.tar.gz",
      "COM1",      "lpt9.log",   "prn",       "CON .txt", "nul. .",   "Aux..",  "conin$",
      "CONOUT$.log", "x/CONIN$ .txt", "COM\xB9",  "com\xB2.txt", "LPT\xB3", "lpt\xB9 . ",
      "d/Com\xB3/f",
  };
  for (const char* path : unsafe) {
    SCOPED_TRACE(path);
    ScratchDir scratch;
    // The Error event reports the archive name with '/' turned into '\', not joined to the output
    // directory.
    std::string expected = path;
    for (char& c : expected)
      if (c == '/') c = '\\';
    // Each unsafe name is tried as a directory (-1), an empty file (0) and a file with data (3).
    // Each time it is followed by an ordinary entry that must not be reached.
    for (std::int64_t size : {-1, 0, 3}) {
      // Each size gets its own run in the same scratch directory. The final empty snapshot
      // therefore covers all three runs.
      ParserRun one(scratch.dir());
      one.Feed(Entry(size, path, size > 0 ? "abc" : "") + Entry(1, "later", "x"));
      EXPECT_EQ(one.state.heldBack, kResultBadParams);
      // Only the refused Creating, so that a listing can show the path.
      const RecordedEvent refused{K::Creating, one.outputDir + ArchiveNameToNative(expected), 0, 0,
                                  kResultOk};
      EXPECT_EQ(one.rec.events, (std::vector<RecordedEvent>{refused}));
      FinishEntryStream(one.state);
      EXPECT_EQ(one.state.error, kResultBadParams);
      EXPECT_EQ(one.rec.events,
                (std::vector<RecordedEvent>{refused, {K::Error, expected, 0, 0, kResultBadParams}}));
    }
    EXPECT_TRUE(Snapshot(scratch.root()).empty());
  }
}

// Names with dots, device-like stems that are longer or shorter, and high bytes are accepted as
// ordinary directory entries.
TEST(EntryStream, OrdinaryNamesThatLookOddArePathsLikeAnyOther) {
  const char* const safe[] = {"\\lead", ".",       ".hidden", "a..b",    "...x",    "CONSOLE",
                              "COM0",   "LPT10",   "xnul",    "com1x",   "a b c",   "caf\xE9",
                              "CONIN",  "CONOUT",  "CONIN$x", "COM\xB9\xB9", "COM\xB4", "LPT\xB0"};
  for (const char* path : safe) {
    SCOPED_TRACE(path);
    ScratchDir scratch;
    ParserRun run(scratch.dir());
    run.Feed(Entry(-1, path));
    EXPECT_EQ(run.state.error, kResultOk);
  }
}

// A write or close failing on the first file stops the run with a Write failure naming that file,
// and directory "d" after it is never made.
TEST(EntryStream, WriteAndCloseFailuresStopWithCantCreateFile) {
  for (FaultOp op : {FaultOp::Write, FaultOp::Close}) {
    ScratchDir scratch;
    const std::string out = scratch.dir();
    ParserRun run(out);
    FaultReset();
    FaultArm(op, 1);
    run.Feed(Entry(4, "f", "abcd") + Entry(-1, "d"));
    FaultReset();
    EXPECT_EQ(run.state.error, kResultCantCreateFile);
    EXPECT_EQ(run.rec.events.back(), (RecordedEvent{K::Error, out + "f", 0, 0, kResultCantCreateFile,
                                                    ExtractFailure::Write}));
    // A failed write counts nothing, while a failed close comes after all 4 bytes were counted.
    EXPECT_EQ(run.state.entryWritten, op == FaultOp::Write ? 0 : 4);
    EXPECT_FALSE(fs::exists(HostPath(out + "d")));
  }
}

// A directory entry succeeds only when the directory is there afterwards:
// an existing one is fine, a file of that name or a failing creation stops
// the run with an Error event naming the directory concerned.
TEST(EntryStream, DirectoryEntriesThatCannotBeMadeFailTheRun) {
  // mkdirFault arms the N-th directory creation, with 0 used where no creation should fail. For
  // "a/b/c", 2 hits "a\b" because "a" was made first, so the Error names "a\b".
  struct Case {
    const char* what;
    const char* existingDir;
    const char* existingFile;
    std::uint64_t mkdirFault;
    const char* entry;
    Result code;
    const char* named;
  };
  const Case cases[] = {
      {"existing directory", "d", nullptr, 0, "d", kResultOk, nullptr},
      {"file of that name", nullptr, "d", 0, "d", kResultCantCreateFile, "d"},
      {"file on the way", nullptr, "d", 0, "d/e", kResultCantCreateFile, "d"},
      {"creation fails", nullptr, nullptr, 1, "d", kResultCantCreateFile, "d"},
      {"creation on the way fails", nullptr, nullptr, 2, "a/b/c", kResultCantCreateFile, "a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string out = scratch.dir();
    if (c.existingDir) fs::create_directories(HostPath(out + c.existingDir));
    if (c.existingFile) WriteHostFile(out + c.existingFile, "file");
    ParserRun run(out);
    FaultReset();
    FaultArm(FaultOp::MakeDir, c.mkdirFault);
    run.Feed(Entry(-1, c.entry));
    FaultReset();
    EXPECT_EQ(run.state.error, c.code);
    // A failing case must name the directory concerned with ExtractFailure::Directory. Success
    // means the directory exists afterwards.
    if (c.named) {
      EXPECT_EQ(run.rec.events.back(), (RecordedEvent{K::Error, out + c.named, 0, 0, c.code,
                                                      ExtractFailure::Directory}));
    } else {
      EXPECT_TRUE(fs::is_directory(HostPath(out + c.entry)));
    }
  }
}

#ifndef _WIN32
// A link in an output file's place is reported as such, not as a decoding
// fault, and what it points at stays as it was (the failure waits for the
// payload's check, as every open failure does).
TEST(EntryStream, LinkInTheWayIsNamedAsALink) {
  // The output directory is a subdirectory, so the link's target "elsewhere" lies outside it.
  ScratchDir scratch;
  const std::string out = scratch.dir() + "out\\";
  fs::create_directories(HostPath(out));
  WriteHostFile(scratch.dir() + "elsewhere", "theirs");
  fs::create_symlink(HostPath(scratch.dir() + "elsewhere"), HostPath(out + "f"));
  ParserRun run(out);
  run.Feed(Entry(4, "f", "abcd"));
  // The Blocked failure appears only after FinishEntryStream, and the target keeps its content.
  FinishEntryStream(run.state);
  EXPECT_EQ(run.state.error, kResultCantCreateFile);
  EXPECT_EQ(run.rec.events.back(), (RecordedEvent{K::Error, out + "f", 0, 0, kResultCantCreateFile,
                                                  ExtractFailure::Blocked}));
  EXPECT_EQ(ReadHostFile(scratch.dir() + "elsewhere"), "theirs");
}
#endif

// A skipped entry leaves nothing on disk and nothing in the run's list, its
// data is passed over whatever the run sizes, and the entries after it are
// extracted as usual.
TEST(EntryStream, SkippedEntriesArePassedOver) {
  // "d\a", "e" and "g" are skipped, at Creating or at ChooseOutput, with the stream fed in runs of
  // 1, 3 or whole.
  const std::string stream = Entry(-1, "d") + Entry(3, "d/a", "abc") + Entry(0, "e") +
                             Entry(4, "f", "wxyz") + Entry(-1, "g") + Entry(2, "g/h", "hi");
  for (ExtractEventKind kind : {K::Creating, K::ChooseOutput}) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{0}}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + std::to_string(chunk));
      ScratchDir scratch;
      const std::string out = scratch.dir();
      ParserRun run(out);
      run.rec.skipKind = kind;
      run.rec.skip = {out + "d\\a", out + "e", out + "g"};
      run.Feed(stream, chunk);
      FinishEntryStream(run.state);
      EXPECT_EQ(run.state.error, kResultOk);
      EXPECT_TRUE(run.state.inHeader);
      EXPECT_FALSE(run.state.skipping);
      // A directory gets no ChooseOutput; skipped at Creating, it is still
      // made for a file inside it that is not skipped.
      const std::map<std::string, std::string> disk = {
          {"d", "<dir>"}, {"f", "wxyz"}, {"g", "<dir>"}, {"g/h", "hi"}};
      // "g" is in the list in both modes. As a directory it gets no ChooseOutput, and when skipped
      // at Creating it is still made for "g\h".
      const std::vector<std::string> list = {"file " + out + "g\\h", "dir " + out + "g",
                                             "file " + out + "f", "dir " + out + "d",
                                             "dir " + out};
      EXPECT_EQ(Snapshot(out), disk);
      EXPECT_EQ(run.List(), list);
    }
  }
}

// In the first run, a skipped "f" claims 10 bytes but gets 3, which is damage once the stream
// ends, naming the archive. In the second, a UserCancel answer to the skipped file's ChooseOutput
// wins over the skip and ends the run.
TEST(EntryStream, ASkippedFileCutShortIsDamageAndAStopOutranksASkip) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  {
    ParserRun run(out);
    run.rec.skip = {out + "f"};
    run.Feed(Entry(10, "f", "abc"));
    EXPECT_EQ(run.state.error, kResultOk);
    FinishEntryStream(run.state);
    EXPECT_EQ(run.state.error, kResultBadParams);
    EXPECT_EQ(run.rec.events.back(), (RecordedEvent{K::Error, "archive.vxa", 0, 0, kResultBadParams}));
  }
  {
    ParserRun run(out);
    run.rec.skip = {out + "f"};
    run.rec.answerChoose = kResultUserCancel;
    run.Feed(Entry(3, "f", "abc") + Entry(1, "g", "x"));
    EXPECT_EQ(run.state.error, kResultUserCancel);
    EXPECT_FALSE(run.state.skipping);
  }
  // This snapshot is taken after both runs were destroyed and their items kept, so neither run
  // created anything.
  EXPECT_TRUE(Snapshot(out).empty());
}

}  // namespace
}  // namespace krv
