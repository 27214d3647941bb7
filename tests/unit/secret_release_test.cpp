// Secrets are zero by the time their blocks go back to the heap: the archive
// key (accepted and refused), the command line's passphrase copies and the
// write buffer of an output file. Seen
// through the heap's release hook, never by reading freed memory.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "extraction_fixture.h"
#include "platform/file_system.h"
#include "crypto/key_derivation.h"
#include "platform/heap.h"
#include "release_watch.h"
#include "platform/message_box.h"
#include "tools/trailer_builder.h"

namespace krv {
namespace {

using test::ReleaseWatch;

bool AllZero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

ArchiveTrailer TrailerFor(const char* passphrase) {
  TrailerSettings settings;
  settings.iterationCount = 3;
  ArchiveTrailer trailer{};
  WriterKey key;
  EXPECT_TRUE(BuildTrailer(passphrase, settings, trailer, key));
  return trailer;
}

TEST(SecretRelease, AcceptedArchiveKeyIsZeroWhenFreed) {
  const ArchiveTrailer trailer = TrailerFor("right");
  Cast5KeySchedule* key = nullptr;
  ASSERT_EQ(VerifyPassphrase("right", &key, trailer.keyDerivation()), PassphraseVerdict::Right);
  ASSERT_FALSE(AllZero(key, sizeof *key));
  ReleaseWatch watch(key, sizeof *key);
  FreeArchiveKey(key);
  EXPECT_EQ(watch.checked, 1);
  EXPECT_EQ(watch.nonZero, 0);
}

TEST(SecretRelease, RefusedArchiveKeyIsZeroWhenFreed) {
  const ArchiveTrailer trailer = TrailerFor("right");
  Cast5KeySchedule* key = nullptr;
  // The key is the only block a check allocates; every block it releases
  // is looked at over the key's size.
  ReleaseWatch watch(nullptr, sizeof(Cast5KeySchedule));
  EXPECT_EQ(VerifyPassphrase("wrong", &key, trailer.keyDerivation()), PassphraseVerdict::Wrong);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(watch.released, 1);
  EXPECT_EQ(watch.nonZero, 0);
}

TEST(SecretRelease, ReplacedAndReleasedPassphraseCopiesAreZero) {
  PassphraseCopy copy;
  ASSERT_TRUE(copy.Assign("first secret"));
  ReleaseWatch watch(copy.get(), sizeof "first secret");
  ASSERT_TRUE(copy.Assign("second"));
  EXPECT_EQ(watch.checked, 1);
  watch.Watch(copy.get(), sizeof "second");
  copy.Release();
  EXPECT_EQ(watch.checked, 2);
  EXPECT_EQ(watch.nonZero, 0);
}

TEST(SecretRelease, CommandLinePassphraseIsZeroAfterTheRun) {
  SetBoxSink([](BoxKind, const std::string&, const std::string&) {});
  ReleaseWatch watch(nullptr, 0);
  const char* argv[] = {"krvreader", "--no-gui", "--pass", "sesame", "a.vxa"};
  std::uint16_t operands = 0;
  const Result r = RunReader(5, argv, operands,
                             [&](ReaderOptions&, std::string&, std::string&, const char* pass) {
                               EXPECT_STREQ(pass, "sesame");
                               watch.Watch(pass, sizeof "sesame");
                               return kResultBadPassphrase;
                             });
  SetBoxSink(nullptr);
  EXPECT_EQ(r, kResultBadPassphrase);
  EXPECT_EQ(watch.checked, 1);
  EXPECT_EQ(watch.nonZero, 0);
}

// The buffer held plaintext: written runs shorter and longer than it, and
// the file gets every byte.
TEST(SecretRelease, OutputFileBufferIsZeroWhenTheFileIsClosed) {
  constexpr std::size_t kBuffer = 4096;
  for (const std::size_t size : {std::size_t{100}, kBuffer + 1000}) {
    SCOPED_TRACE(size);
    testing_support::ScratchDir scratch;
    const std::string path = scratch.dir() + "plain";
    const std::string data(size, 'p');
    File file = FileOpen(path, "wb");
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileUseOwnBuffer(file, kBuffer));
    ASSERT_TRUE(FileWrite(file, data.data(), 50));
    ASSERT_TRUE(FileWrite(file, data.data() + 50, size - 50));
    // The close frees only the buffer through the heap.
    ReleaseWatch watch(nullptr, kBuffer);
    ASSERT_TRUE(FileClose(file));
    EXPECT_EQ(watch.released, 1);
    EXPECT_EQ(watch.nonZero, 0);
    EXPECT_EQ(testing_support::ReadHostFile(path), data);
  }
}

}  // namespace
}  // namespace krv
