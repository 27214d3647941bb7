// The created-items list and the rollback: after a failure the disk is as it
// was, replaced files included; after a success only the extracted items stay.
#include "archive/created_items.h"

#include <gtest/gtest.h>

#include "archive/entry_stream_parser.h"
#include "archive/output_file.h"
#include "extraction_fixture.h"
#include "platform/fault_injection.h"

namespace krv {
namespace {

using namespace testing_support;

// An output directory with a directory and a file in it, and an extraction
// (taking every proposed name, as --overwrite does) that adds to both,
// creates a tree and writes the existing file twice.
struct OverwritingRun {
  ScratchDir scratch;
  std::string out = scratch.dir();
  std::map<std::string, std::string> before;
  Recorder rec;
  ExtractionState state;
  std::string archivePath = "archive.vxa";

  OverwritingRun() {
    fs::create_directories(HostPath(out + "keep"));
    WriteHostFile(out + "keep\\old.txt", "old content");
    before = Snapshot(scratch.root());
    state.outputDir = &out;
    state.archivePath = &archivePath;
    state.callback = Recorder::Callback;
    state.context = &rec;
    PushCreatedItem(state.createdItems, out, true, true);
    const std::string stream = Entry(-1, "keep") + Entry(-1, "new/sub") +
                               Entry(3, "keep/old.txt", "NEW") + Entry(2, "new/sub/f", "ff") +
                               Entry(5, "keep/old.txt", "NEWER") + Entry(1, "keep/n", "n") +
                               Entry(0, "keep/e");
    ConsumeEntryBytes(state, reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
  }
};

TEST(CreatedItems, RollbackRestoresTheDiskExactly) {
  OverwritingRun run;
  ASSERT_EQ(run.state.error, kResultOk);
  EXPECT_EQ(ReadHostFile(run.out + "keep\\old.txt"), "NEWER");
  RollbackCreatedItems(run.state.createdItems);
  EXPECT_EQ(run.state.createdItems, nullptr);
  EXPECT_EQ(Snapshot(run.scratch.root()), run.before);
}

TEST(CreatedItems, SuccessKeepsTheItemsAndDropsTheMovedAsideCopies) {
  OverwritingRun run;
  ASSERT_EQ(run.state.error, kResultOk);
  KeepCreatedItems(run.state.createdItems);
  const std::map<std::string, std::string> expected = {
      {"keep", "<dir>"},       {"keep/old.txt", "NEWER"}, {"keep/n", "n"},
      {"keep/e", ""},          {"new", "<dir>"},          {"new/sub", "<dir>"},
      {"new/sub/f", "ff"},
  };
  EXPECT_EQ(Snapshot(run.scratch.root()), expected);
}

TEST(CreatedItems, RollbackKeepsADirectoryThatExistedAndThenGotContent) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  CreatedItem* items = nullptr;
  ASSERT_EQ(PushCreatedItem(items, out, true, true), kResultOk);
  fs::create_directories(HostPath(out + "made"));
  ASSERT_EQ(PushCreatedItem(items, out + "made", true), kResultOk);
  RollbackCreatedItems(items);
  EXPECT_TRUE(fs::is_directory(HostPath(scratch.root())));
  EXPECT_TRUE(Snapshot(scratch.root()).empty());
}

TEST(CreatedItems, FailedOpenOrRenamePutsTheOldFileBack) {
  for (FaultOp op : {FaultOp::Open, FaultOp::Rename}) {
    ScratchDir scratch;
    const std::string target = scratch.dir() + "f";
    WriteHostFile(target, "old");
    CreatedItem* items = nullptr;
    File file;
    FaultReset();
    FaultArm(op, 1);
    EXPECT_EQ(OpenOutputFile(target, items, file), kResultCantCreateFile);
    FaultReset();
    EXPECT_EQ(items, nullptr);
    EXPECT_FALSE(file);
    EXPECT_EQ(Snapshot(scratch.root()), (std::map<std::string, std::string>{{"f", "old"}}));
  }
}

TEST(CreatedItems, NoMemoryForTheRecordLeavesNothingBehind) {
  ScratchDir scratch;
  const std::string target = scratch.dir() + "f";
  WriteHostFile(target, "old");
  CreatedItem* items = nullptr;
  File file;
  FaultReset();
  FaultArm(FaultOp::Alloc, 1);
  EXPECT_EQ(OpenOutputFile(target, items, file), kResultOutOfMemory);
  FaultArm(FaultOp::Alloc, 2);
  EXPECT_EQ(PushCreatedItem(items, target, false), kResultOutOfMemory);
  FaultReset();
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(Snapshot(scratch.root()), (std::map<std::string, std::string>{{"f", "old"}}));
}

}  // namespace
}  // namespace krv
