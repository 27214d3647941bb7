// One failure at a time over a whole archive run: for every kind of
// operation and every n, the n-th open, write, close, rename, directory
// creation or allocation fails. The run must end with a code of the table,
// and the disk must be exactly as before (a failure), or exactly as after an
// undisturbed run (the fault hit something harmless).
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
    SetBoxSink([](BoxKind, const std::string&, const std::string&) {});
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
  Result Run(const ScratchDir& scratch, bool overwrite) {
    WriteHostFile(scratch.dir() + "a.vxa", std::string(archive_.begin(), archive_.end()));
    fs::create_directories(HostPath(scratch.dir() + "out"));
    WriteHostFile(scratch.dir() + "out\\keep.txt", "kept");
    if (overwrite) WriteHostFile(scratch.dir() + "out\\top.txt", "old top");
    before_ = Snapshot(scratch.dir() + "out");
    ReaderOptions options;
    options.noGui = true;
    options.overwrite = overwrite;
    std::string archivePath = scratch.dir() + "a.vxa";
    std::string outputDir = scratch.dir() + "out";
    return RunArchive(options, archivePath, outputDir, kPassphrase);
  }

  Bytes archive_;
  std::map<std::string, std::string> before_;
};

TEST_F(FaultSweep, EveryFailureLeavesTheDiskAsItWas) {
  const SweepCase cases[] = {{"fresh output directory", false},
                             {"overwrites an existing file", true}};
  const FaultOp ops[] = {FaultOp::Open,   FaultOp::Write,   FaultOp::Close,
                         FaultOp::Rename, FaultOp::MakeDir, FaultOp::Alloc};
  const char* opNames[] = {"open", "write", "close", "rename", "mkdir", "alloc"};
  for (const SweepCase& c : cases) {
    std::map<std::string, std::string> extracted;
    std::uint64_t counts[6];
    {
      ScratchDir scratch;
      ASSERT_EQ(Run(scratch, c.overwrite), kResultOk) << c.what;
      extracted = Snapshot(scratch.dir() + "out");
      for (int k = 0; k < 6; ++k) counts[k] = FaultCount(ops[k]);
      ASSERT_EQ(extracted.at("top.txt"), "new top") << c.what;
    }
    for (int k = 0; k < 6; ++k) {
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
          EXPECT_EQ(after, extracted);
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

}  // namespace
}  // namespace krv
