// One failure at a time over a whole archive run: for every kind of
// operation and every n, the n-th open, write, close, rename, directory
// creation, allocation or removal fails. The run must end with a code of the
// table, and the disk must be exactly as before (a failure), or exactly as
// after an undisturbed run (the fault hit something harmless; a removal that
// fails after a success leaves the replaced original beside the new file).
// Then two at a time: one fails the run and one a step of its rollback.
#include <gtest/gtest.h>

#include "app/archive_run.h"
#include "extraction_fixture.h"
#include "platform/fault_injection.h"
#include "platform/message_box.h"
#include "tools/archive_writer.h"

namespace krv {
namespace {

using namespace testing_support;

const char kPassphrase[] = "sweep";

struct SweepCase {
  const char* what;
  bool overwrite;
};

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultReset();
    SetBoxSink([this](BoxKind, const std::string&, const std::string& text) {
      shown_ += text;
      // The run's first failure is being reported: its rollback comes next.
      if (rollbackFault_.n != 0 && text.rfind("Error decoding file", 0) == 0) {
        FaultArm(rollbackFault_.op, rollbackFault_.n);
        rollbackFault_.n = 0;
      }
    });
    EntryStreamBuilder entries;
    entries.AddDirectory("d\\e");
    entries.AddFile("d\\e\\deep.txt", std::string(5000, 'x'));
    entries.AddFile("empty", "");
    entries.AddFile("top.txt", "new top");
    entries.AddFile("sub\\made-on-the-way.txt", "parents");
    ArchiveWriteOptions options;
    options.passphrase = kPassphrase;
    options.trailer.iterationCount = 1;
    std::string error;
    ASSERT_TRUE(SealEntryStream(entries.bytes(), options, archive_, error)) << error;
  }
  void TearDown() override {
    FaultReset();
    SetBoxSink(nullptr);
  }

  // A fresh scratch tree: the archive, and the output directory with what
  // it held before (top.txt only when the run overwrites it).
  Result Run(const ScratchDir& scratch, bool overwrite, bool quiet = true) {
    WriteHostFile(scratch.dir() + "a.vxa", std::string(archive_.begin(), archive_.end()));
    fs::create_directories(HostPath(scratch.dir() + "out"));
    WriteHostFile(scratch.dir() + "out\\keep.txt", "kept");
    if (overwrite) WriteHostFile(scratch.dir() + "out\\top.txt", "old top");
    before_ = Snapshot(scratch.dir() + "out");
    ReaderOptions options;
    options.noGui = quiet;
    options.overwrite = overwrite;
    shown_.clear();
    std::string archivePath = scratch.dir() + "a.vxa";
    std::string outputDir = scratch.dir() + "out";
    return RunArchive(options, archivePath, outputDir, kPassphrase);
  }

  struct Fault {
    FaultOp op = FaultOp::Open;
    std::uint64_t n = 0;
  };

  Bytes archive_;
  std::map<std::string, std::string> before_;
  Fault rollbackFault_;
  std::string shown_;
};

// Drops the originals that a success left beside the new files.
std::map<std::string, std::string> WithoutAsides(std::map<std::string, std::string> tree) {
  for (auto it = tree.begin(); it != tree.end();)
    it = it->first.find(".~krv-aside-") != std::string::npos ? tree.erase(it) : std::next(it);
  return tree;
}

// The paths that the final message gives as where an original now is.
std::vector<std::string> NamedAsides(const std::string& shown) {
  const std::string marker = "the original is now ";
  std::vector<std::string> paths;
  for (std::size_t at = shown.find(marker); at != std::string::npos;
       at = shown.find(marker, at + 1)) {
    const std::size_t start = at + marker.size();
    paths.push_back(shown.substr(start, shown.find('\n', start) - start));
  }
  return paths;
}

TEST_F(FaultSweep, EveryFailureLeavesTheDiskAsItWas) {
  const SweepCase cases[] = {{"fresh output directory", false},
                             {"overwrites an existing file", true}};
  const FaultOp ops[] = {FaultOp::Open,    FaultOp::Write, FaultOp::Close, FaultOp::Rename,
                         FaultOp::MakeDir, FaultOp::Alloc, FaultOp::Remove};
  const char* opNames[] = {"open", "write", "close", "rename", "mkdir", "alloc", "remove"};
  constexpr int kKinds = 7;
  for (const SweepCase& c : cases) {
    std::map<std::string, std::string> extracted;
    std::uint64_t counts[kKinds];
    {
      ScratchDir scratch;
      ASSERT_EQ(Run(scratch, c.overwrite), kResultOk) << c.what;
      extracted = Snapshot(scratch.dir() + "out");
      for (int k = 0; k < kKinds; ++k) counts[k] = FaultCount(ops[k]);
      ASSERT_EQ(extracted.at("top.txt"), "new top") << c.what;
    }
    for (int k = 0; k < kKinds; ++k) {
      // One beyond the count: the hook must not fire at all.
      for (std::uint64_t n = 1; n <= counts[k] + 1; ++n) {
        ScratchDir scratch;
        FaultReset();
        FaultArm(ops[k], n);
        const Result r = Run(scratch, c.overwrite);
        FaultReset();
        const auto after = Snapshot(scratch.dir() + "out");
        SCOPED_TRACE(std::string(c.what) + ": " + opNames[k] + " #" + std::to_string(n));
        EXPECT_TRUE(IsKnownResult(r)) << r;
        if (r == kResultOk) {
          EXPECT_EQ(WithoutAsides(after), extracted);
          for (const auto& [path, content] : after) {
            if (!extracted.count(path)) {
              EXPECT_EQ(content, "old top") << path;
            }
          }
        } else {
          EXPECT_EQ(after, before_);
        }
        if (n > counts[k]) {
          EXPECT_EQ(r, kResultOk);
        }
      }
    }
  }
}

TEST_F(FaultSweep, ARollbackStepThatFailsLosesNoOriginal) {
  const FaultOp runOps[] = {FaultOp::Open, FaultOp::Write, FaultOp::Close, FaultOp::Rename,
                            FaultOp::MakeDir};
  std::uint64_t counts[5];
  {
    ScratchDir scratch;
    ASSERT_EQ(Run(scratch, true), kResultOk);
    for (int k = 0; k < 5; ++k) counts[k] = FaultCount(runOps[k]);
  }
  const std::map<std::string, std::string> originals = {{"keep.txt", "kept"},
                                                         {"top.txt", "old top"}};
  int unrestoredSeen = 0;
  for (int k = 0; k < 5; ++k) {
    for (std::uint64_t n = 1; n <= counts[k]; ++n) {
      Result alone;
      {
        ScratchDir scratch;
        FaultReset();
        FaultArm(runOps[k], n);
        alone = Run(scratch, true, false);
        FaultReset();
      }
      if (alone == kResultOk) continue;
      for (FaultOp undoOp : {FaultOp::Rename, FaultOp::Remove}) {
        for (std::uint64_t m = 1; m <= 8; ++m) {
          SCOPED_TRACE("run fault " + std::to_string(k) + " #" + std::to_string(n) +
                       ", rollback fault " + std::to_string(static_cast<int>(undoOp)) + " #" +
                       std::to_string(m));
          ScratchDir scratch;
          FaultReset();
          FaultArm(runOps[k], n);
          rollbackFault_ = {undoOp, m};
          const Result r = Run(scratch, true, false);
          rollbackFault_ = {};
          FaultReset();
          EXPECT_EQ(r, alone);
          const std::string out = scratch.dir() + "out\\";
          const std::vector<std::string> named = NamedAsides(shown_);
          unrestoredSeen += static_cast<int>(named.size());
          for (const auto& [name, content] : originals) {
            if (ReadHostFile(out + name) == content) continue;
            bool found = false;
            for (const std::string& path : named) found = found || ReadHostFile(path) == content;
            EXPECT_TRUE(found) << name << " lost; message: " << shown_;
            EXPECT_NE(shown_.find(ShownPath(out + name) + " could not be restored"),
                      std::string::npos)
                << shown_;
          }
        }
      }
    }
  }
  // The sweep did reach restores that fail.
  EXPECT_GT(unrestoredSeen, 0);
}

}  // namespace
}  // namespace krv
