// The created-items list and the rollback: after a failure the disk is as it
// was, replaced files included; after a success only the extracted items stay.
#include "archive/created_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "archive/entry_stream_parser.h"
#include "archive/output_file.h"
#include "extraction_fixture.h"
#include "platform/contained_path.h"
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
    PushCreatedItem(state.createdItems, out, std::string(), ItemKind::KeptDirectory);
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
  EXPECT_EQ(RollbackCreatedItems(run.state.createdItems), nullptr);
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
  ASSERT_EQ(PushCreatedItem(items, out, std::string(), ItemKind::KeptDirectory), kResultOk);
  fs::create_directories(HostPath(out + "made"));
  ASSERT_EQ(PushCreatedItem(items, out, "made", ItemKind::Directory), kResultOk);
  EXPECT_EQ(RollbackCreatedItems(items), nullptr);
  EXPECT_TRUE(fs::is_directory(HostPath(scratch.root())));
  EXPECT_TRUE(Snapshot(scratch.root()).empty());
}

// The original stays in place until the new content is complete on disk;
// any failure on the way leaves it exactly as it was.
TEST(CreatedItems, FailedOpenCloseOrSwapLeavesTheOldFileInPlace) {
  for (FaultOp op : {FaultOp::Open, FaultOp::Write, FaultOp::Close, FaultOp::Rename}) {
    ScratchDir scratch;
    const std::string out = scratch.dir();
    WriteHostFile(out + "f", "old");
    CreatedItem* items = nullptr;
    File file;
    FaultReset();
    FaultArm(op, 1);
    Result r = OpenOutputFile(out, out + "f", items, file);
    if (r == kResultOk && !FileWrite(file, "new", 3)) r = kResultCantCreateFile;
    if (items) {
      EXPECT_EQ(ReadHostFile(out + "f"), "old");
      const Result finished = FinishOutputFile(*items, file);
      if (r == kResultOk) r = finished;
    }
    FaultReset();
    EXPECT_EQ(r, kResultCantCreateFile) << static_cast<int>(op);
    EXPECT_EQ(RollbackCreatedItems(items), nullptr);
    EXPECT_EQ(Snapshot(scratch.root()), (std::map<std::string, std::string>{{"f", "old"}}));
  }
}

// A replaced file: written beside the original under a marked name, then
// swapped in with the original's permission bits; a rollback whose restore
// fails hands back the record that says where the original is.
TEST(CreatedItems, ReplacementAndARestoreThatFails) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  WriteHostFile(out + "secret.txt", "old");
#ifndef _WIN32
  fs::permissions(HostPath(out + "secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
#endif
  CreatedItem* items = nullptr;
  ASSERT_EQ(PushCreatedItem(items, out, std::string(), ItemKind::KeptDirectory), kResultOk);
  File file;
  ASSERT_EQ(OpenOutputFile(out, out + "secret.txt", items, file), kResultOk);
  const std::string newPath = items->newPath;
  const std::string asidePath = items->asidePath;
  EXPECT_EQ(newPath.rfind(out + "secret.txt.~krv-new-", 0), 0u) << newPath;
  EXPECT_EQ(asidePath.rfind(out + "secret.txt.~krv-aside-", 0), 0u) << asidePath;
  ASSERT_TRUE(FileWrite(file, "new", 3));
  EXPECT_EQ(Snapshot(scratch.root()).size(), 2u);
  ASSERT_EQ(FinishOutputFile(*items, file), kResultOk);
  EXPECT_EQ(ReadHostFile(out + "secret.txt"), "new");
  EXPECT_EQ(ReadHostFile(asidePath), "old");
  EXPECT_FALSE(fs::exists(HostPath(newPath)));
#ifndef _WIN32
  EXPECT_EQ(fs::status(HostPath(out + "secret.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  FaultReset();
  FaultArm(FaultOp::Rename, 1);
  CreatedItem* unrestored = RollbackCreatedItems(items);
  FaultReset();
  ASSERT_NE(unrestored, nullptr);
  EXPECT_EQ(std::string(unrestored->path), out + "secret.txt");
  EXPECT_EQ(std::string(unrestored->asidePath), asidePath);
  EXPECT_EQ(unrestored->next, nullptr);
  ReleaseCreatedItems(unrestored);
  EXPECT_EQ(ReadHostFile(asidePath), "old");
}

// The same file replaced twice in one run: when undoing the second
// replacement fails, undoing the first still brings the true original back,
// and nothing is reported or left over.
TEST(CreatedItems, ASecondReplacementThatCannotBeUndoneIsSupersededByTheFirst) {
  OverwritingRun run;
  ASSERT_EQ(run.state.error, kResultOk);
  FaultReset();
  FaultArm(FaultOp::Rename, 1);
  EXPECT_EQ(RollbackCreatedItems(run.state.createdItems), nullptr);
  FaultReset();
  EXPECT_EQ(Snapshot(run.scratch.root()), run.before);
}

TEST(CreatedItems, NoMemoryForTheRecordLeavesNothingBehind) {
  ScratchDir scratch;
  const std::string target = scratch.dir() + "f";
  WriteHostFile(target, "old");
  CreatedItem* items = nullptr;
  File file;
  FaultReset();
  FaultArm(FaultOp::Alloc, 1);
  EXPECT_EQ(OpenOutputFile(scratch.dir(), target, items, file), kResultOutOfMemory);
  FaultArm(FaultOp::Alloc, 2);
  EXPECT_EQ(PushCreatedItem(items, scratch.dir(), "f", ItemKind::File), kResultOutOfMemory);
  FaultReset();
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(Snapshot(scratch.root()), (std::map<std::string, std::string>{{"f", "old"}}));
}

// A name so long that the marked names would not fit: they keep a shorter
// stem of it, within the name and path limits, and the replacement works.
TEST(CreatedItems, SideNamesOfALongNameAreCutToFit) {
  ScratchDir scratch;
  const std::string out = scratch.dir();
  const std::size_t length = std::min<std::size_t>(kMaxNameLength - 5, kMaxPathLength - out.size());
  const std::string name(length, 'n');
  WriteHostFile(out + name, "old");
  CreatedItem* items = nullptr;
  File file;
  ASSERT_EQ(OpenOutputFile(out, out + name, items, file), kResultOk);
  for (const char* side : {items->newPath, items->asidePath}) {
    const std::string sideName = std::string(side).substr(out.size());
    EXPECT_LE(sideName.size(), kMaxNameLength) << sideName;
    EXPECT_LE(std::strlen(side), kMaxPathLength) << side;
    EXPECT_EQ(sideName.find("nnnn.~krv-"), sideName.find(".~krv-") - 4) << sideName;
  }
  ASSERT_TRUE(FileWrite(file, "new", 3));
  ASSERT_EQ(FinishOutputFile(*items, file), kResultOk);
  KeepCreatedItems(items);
  EXPECT_EQ(Snapshot(scratch.root()), (std::map<std::string, std::string>{{name, "new"}}));
}

#ifndef _WIN32
// A name chosen in the save-as prompt outside the output directory: its own
// directory is trusted as the person chose it (a link included); the name
// itself is never followed.
TEST(CreatedItems, ANameChosenElsewhereTrustsItsOwnDirectoryOnly) {
  ScratchDir scratch;
  const std::string out = scratch.dir() + "out\\";
  fs::create_directories(HostPath(out));
  fs::create_directories(HostPath(scratch.dir() + "real"));
  fs::create_directory_symlink("real", HostPath(scratch.dir() + "chosen"));
  fs::create_symlink("missing", HostPath(scratch.dir() + "real\\dangling"));
  CreatedItem* items = nullptr;
  File file;
  ASSERT_EQ(OpenOutputFile(out, scratch.dir() + "chosen\\f", items, file), kResultOk);
  ASSERT_TRUE(FileWrite(file, "abc", 3));
  ASSERT_EQ(FinishOutputFile(*items, file), kResultOk);
  EXPECT_EQ(OpenOutputFile(out, scratch.dir() + "chosen\\dangling", items, file),
            kResultCantCreateFile);
  KeepCreatedItems(items);
  EXPECT_EQ(ReadHostFile(scratch.dir() + "real\\f"), "abc");
  EXPECT_FALSE(fs::exists(HostPath(scratch.dir() + "real\\missing")));
}
#endif

}  // namespace
}  // namespace krv
