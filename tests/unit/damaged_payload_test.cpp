// A damaged payload is reported as damage (-12000), whatever the garbage
// that inflate produced before its check failed looked like to the entry
// parser; a sound payload keeps the parser's own code.
#include <gtest/gtest.h>

#include <random>

#include "app/archive_run.h"
#include "extraction_fixture.h"
#include "platform/message_box.h"
#include "tools/archive_writer.h"
#include "tools/zlib_stream.h"

namespace krv {
namespace {

using namespace testing_support;

const char kPassphrase[] = "damage";

// Many small entries in nested directories, text and binary: after a
// misframed size, names and sizes are read out of real headers and data.
Bytes SampleStream() {
  std::mt19937 rnd(16);
  EntryStreamBuilder stream;
  for (int d = 0; d < 6; ++d) {
    const std::string dir = "dir" + std::to_string(d) + "\\sub";
    stream.AddDirectory(dir);
    for (int f = 0; f < 12; ++f) {
      const std::string name = dir + "\\file " + std::to_string(f) + (f % 2 ? ".txt" : ".bin");
      std::string data;
      const std::size_t size = rnd() % 700;
      for (std::size_t i = 0; i < size; ++i)
        data += f % 2 ? static_cast<char>('a' + rnd() % 26) : static_cast<char>(rnd());
      stream.AddFile(name, data);
    }
    stream.AddFile(dir + "\\empty", std::string());
  }
  return stream.bytes();
}

Bytes Seal(const Bytes& payload) {
  ArchiveWriteOptions options;
  options.passphrase = kPassphrase;
  options.trailer.iterationCount = 1;
  // A fixed salt: the same samples in every run.
  options.trailer.useGivenSalt = true;
  options.trailer.salt[0] = 0x5A;
  Bytes archive;
  std::string error;
  EXPECT_TRUE(SealPayload(payload, options, archive, error)) << error;
  return archive;
}

struct RunOutcome {
  Result result;
  std::vector<std::string> boxes;
};

// The whole archive run in console mode, as krvreader --no-gui runs it;
// the messages it would show are collected.
RunOutcome Extract(const ScratchDir& scratch, const Bytes& archive, const std::string& out,
            bool noGui = true) {
  const std::string path = scratch.dir() + "a.vxa";
  WriteHostFile(path, std::string(archive.begin(), archive.end()));
  RunOutcome run;
  SetBoxSink([&run](BoxKind, const std::string&, const std::string& text) { run.boxes.push_back(text); });
  std::string dir = out;
  ReaderOptions options;
  options.noGui = noGui;
  std::string archivePath = path;
  run.result = RunArchive(options, archivePath, dir, kPassphrase);
  SetBoxSink(nullptr);
  return run;
}

TEST(DamagedPayload, RandomCorruptionsAllEndAsDamageWithNothingLeft) {
  Bytes compressed;
  ASSERT_TRUE(DeflateBytes(SampleStream(), 6, compressed));
  const Bytes sound = Seal(compressed);
  ScratchDir scratch;
  const std::string out = scratch.dir() + "out";
  fs::create_directory(HostPath(out));
  ASSERT_EQ(Extract(scratch, sound, out).result, kResultOk);
  fs::remove_all(HostPath(out));
  fs::create_directory(HostPath(out));

  // Half the samples change a bit of the zlib stream before it is sealed
  // (damage that inflate may decode for a long way, up to the check
  // value), half a byte of the enciphered payload (a garbled run of
  // plaintext).
  std::mt19937 rnd(7);
  std::map<Result, int> results;
  for (int i = 0; i < 300; ++i) {
    Bytes archive;
    std::size_t at;
    if (i % 2 == 0) {
      Bytes damaged = compressed;
      at = rnd() % damaged.size();
      damaged[at] ^= static_cast<std::uint8_t>(1u << (rnd() % 8));
      archive = Seal(damaged);
    } else {
      archive = sound;
      at = rnd() % compressed.size();
      archive[at] ^= static_cast<std::uint8_t>(1 + rnd() % 255);
    }
    const RunOutcome run = Extract(scratch, archive, out);
    ++results[run.result];
    EXPECT_EQ(run.result, kResultBadParams) << "sample " << i << " at " << at;
    EXPECT_TRUE(Snapshot(out).empty()) << "sample " << i;
  }
  std::ostringstream seen;
  for (const auto& r : results) seen << r.first << ": " << r.second << "  ";
  EXPECT_EQ(results[kResultBadParams], 300) << seen.str();
}

}  // namespace
}  // namespace krv
