// The archive run without dialogs: every way out, its message and its code,
// and what is left on disk.
#include "app/archive_run.h"

#include "app/user_messages.h"

#include <gtest/gtest.h>

#include "extraction_fixture.h"
#include "platform/fault_injection.h"
#include "platform/message_box.h"
#include "ui/gui.h"
#include "tools/archive_writer.h"

namespace krv {
namespace {

using namespace testing_support;

// Pairs the run's result code with the text of every message box it raised, in the order they were
// raised.
struct RunResult {
  Result result;
  std::vector<std::string> boxes;
};

// Installs a box sink that records each box's text instead of showing it, runs the archive, then
// clears the sink so no later test writes into this r. outputDir is taken by reference because the
// run may rewrite it, as the first test shows.
RunResult RunWithBoxes(ReaderOptions options, std::string archive, std::string& outputDir,
              const char* passphrase) {
  RunResult r;
  SetBoxSink([&r](BoxKind, const std::string&, const std::string& text) { r.boxes.push_back(text); });
  r.result = RunArchive(options, archive, outputDir, passphrase);
  SetBoxSink(nullptr);
  return r;
}

// Each test starts from a sealed archive holding directory "d" and file "d\\f.txt" with "content",
// under passphrase "right", plus an empty output directory beside it.
class ArchiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    EntryStreamBuilder stream;
    stream.AddDirectory("d");
    stream.AddFile("d\\f.txt", std::string("content"));
    ArchiveWriteOptions options;
    options.passphrase = "right";
    options.trailer.iterationCount = 256;
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(SealEntryStream(stream.bytes(), options, bytes, error)) << error;
    WriteHostFile(archive, std::string(bytes.begin(), bytes.end()));
    fs::create_directory(HostPath(out));
  }
  ScratchDir scratch;
  std::string archive = scratch.dir() + "a.vxa";
  std::string out = scratch.dir() + "out";
};

TEST_F(ArchiveRun, ExtractsAndAppendsTheBackslashToTheOutputDirectory) {
  // The directory goes in without a trailing separator; the run appends "\\" to the caller's own
  // string.
  std::string dir = out;
  const RunResult r = RunWithBoxes(ReaderOptions{false, true}, archive, dir, "right");
  EXPECT_EQ(r.result, kResultOk);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_EQ(dir, InternalPath(out) + "\\");
  EXPECT_EQ(Snapshot(out), (std::map<std::string, std::string>{{"d", "<dir>"}, {"d/f.txt", "content"}}));
}

TEST_F(ArchiveRun, FailuresInConsoleModeShowNothingAndLeaveTheDiskAlone) {
  // Six bytes, far shorter than any trailer, so the run must reject the file as not an archive.
  WriteHostFile(scratch.dir() + "short.vxa", "QELSDA");
  // This file is what makes the last case stop with kResultFileExists: d\\f.txt is already there.
  WriteHostFile(out + "\\d\\f.txt", "mine");
  // The whole scratch tree is compared after every case, so no case may create, change or remove
  // anything, including a partial d\\f.txt.
  const auto before = Snapshot(scratch.root());
  struct Case {
    std::string archive;
    const char* passphrase;
    Result result;
  };
  const Case cases[] = {
      {"", "right", kResultBadParams},
      {scratch.dir() + "missing.vxa", "right", kResultBadParams},
      {scratch.dir() + "short.vxa", "right", kResultBadParams},
      {archive, nullptr, kResultBadParams},
      {archive, "wrong", kResultBadPassphrase},
      {archive, "right", kResultFileExists},
  };
  for (const Case& c : cases) {
    std::string dir = out;
    const RunResult r = RunWithBoxes(ReaderOptions{false, true}, c.archive, dir, c.passphrase);
    EXPECT_EQ(r.result, c.result) << c.archive;
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(Snapshot(scratch.root()), before);
  }
}

// The key is the run's first heap block: when it cannot be had, the person
// hears of memory, not of a wrong passphrase.
TEST_F(ArchiveRun, NoMemoryForTheKeyIsReportedAsOutOfMemory) {
  const auto before = Snapshot(scratch.root());
  std::string dir = out;
  // Makes the first allocation fail; FaultReset follows at once so allocations made by the checks
  // below are not hit.
  FaultArm(FaultOp::Alloc, 1);
  const RunResult r = RunWithBoxes(ReaderOptions(), archive, dir, "right");
  FaultReset();
  EXPECT_EQ(r.result, kResultOutOfMemory);
  EXPECT_EQ(r.boxes, std::vector<std::string>{"Error: Out of memory."});
  EXPECT_EQ(Snapshot(scratch.root()), before);
}

#ifndef _WIN32
// Even with no dialogs the text still reaches the box sink, one entry per message; an existing
// file gives two, the per-file message and then the summary.
TEST_F(ArchiveRun, WithoutDialogsTheMessagesAreStillShown) {
  // With a controlling terminal the question would be asked on it (CTest
  // runs the units without one).
  if (GuiAvailable()) GTEST_SKIP() << "a controlling terminal is open";
  WriteHostFile(scratch.dir() + "short.vxa", "QELSDA");
  struct Case {
    std::string archive;
    const char* passphrase;
    bool existing;
    Result result;
    std::vector<std::string> boxes;
  };
  const std::string target = out + "\\d\\f.txt";
  const Case cases[] = {
      {"", "right", false, kResultBadParams, {kUsageText}},
      {scratch.dir() + "missing.vxa", "right", false, kResultBadParams,
       {"Unable to open file " + ShownPath(scratch.dir() + "missing.vxa") + "\n"}},
      {scratch.dir() + "short.vxa", "right", false, kResultBadParams,
       {"File " + ShownPath(scratch.dir() + "short.vxa") + " is not a valid SDA or EA file\n"}},
      {archive, nullptr, false, kResultBadParams, {"Passphrase required to decrypt archive."}},
      {archive, "wrong", false, kResultBadPassphrase, {"Error: Bad passphrase.\n"}},
      {archive, "right", true, kResultFileExists,
       {"Output file " + ShownPath(target) + " already exists.", "Error decrypting file(s)\n"}},
  };
  for (const Case& c : cases) {
    // Only the last case sets existing, so the target is absent for every earlier case.
    if (c.existing) WriteHostFile(target, "mine");
    std::string dir = out;
    const RunResult r = RunWithBoxes(ReaderOptions(), c.archive, dir, c.passphrase);
    EXPECT_EQ(r.result, c.result) << c.archive;
    EXPECT_EQ(r.boxes, c.boxes);
  }
  // The run must not overwrite a file that was already there.
  EXPECT_EQ(ReadHostFile(target), "mine");
}
#endif

}  // namespace
}  // namespace krv
