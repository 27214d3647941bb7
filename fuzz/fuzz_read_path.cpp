// The whole read path: trailer, passphrase check, sector decryption,
// inflate loop, entry parser, rollback — the archive run in console mode
// with a fixed passphrase, into a scratch output directory.
// Input: one control byte, then the body.
//   control % 3 == 0: the body is the archive file as it stands;
//               == 1: the body is the payload plaintext (a zlib stream),
//                     enciphered under the fixed passphrase;
//               == 2: the body is the entry stream, deflated and enciphered.
//   control & 0x10: --overwrite.
#include <fstream>
#include <string>

#include "app/archive_run.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"
#include "platform/message_box.h"
#include "tools/archive_writer.h"

namespace {

const char kPassphrase[] = "fuzz";

bool MakeArchive(std::uint8_t control, const krv::Bytes& body, krv::Bytes& archive) {
  krv::ArchiveWriteOptions options;
  options.passphrase = kPassphrase;
  // Few iterations and a fixed salt: fast, and the same input gives the
  // same archive every time.
  options.trailer.iterationCount = 1;
  options.trailer.useGivenSalt = true;
  options.level = 1;
  std::string error;
  switch (control % 3) {
    case 0:
      archive = body;
      return true;
    case 1:
      return krv::SealPayload(body, options, archive, error);
    default:
      return krv::SealEntryStream(body, options, archive, error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static krvfuzz::Sandbox sandbox;
  const std::uint8_t control = data[0];
  krv::Bytes archive;
  if (!MakeArchive(control, krv::Bytes(data + 1, data + size), archive)) return 0;

  sandbox.Reset();
  const std::filesystem::path archiveFile = sandbox.root() / "archive.vxa";
  std::ofstream(archiveFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()),
             static_cast<std::streamsize>(archive.size()));

  const krvfuzz::TreeSnapshot outside = sandbox.Outside();
  const krvfuzz::TreeSnapshot inside = sandbox.Inside();
  krv::SetBoxSink([](krv::BoxKind, const std::string&, const std::string&) {
    krvfuzz::Fail("console mode shows nothing", __FILE__, __LINE__);
  });
  krv::ReaderOptions options;
  options.noGui = true;
  options.overwrite = (control & 0x10) != 0;
  std::string archivePath = archiveFile.string();
  std::string outputDir = sandbox.OutputDir();
  sandbox.ArmGuard();
  const krv::Result result = krv::RunArchive(options, archivePath, outputDir, kPassphrase);
  sandbox.DisarmGuard();
  krv::SetBoxSink(nullptr);

  KRV_FUZZ_CHECK(krv::IsKnownResult(result));
  KRV_FUZZ_CHECK(sandbox.Outside() == outside);
  const krvfuzz::TreeSnapshot after = sandbox.Inside();
  if (result != krv::kResultOk) KRV_FUZZ_CHECK(after == inside);
  // Without --overwrite an existing file is never replaced.
  if (!options.overwrite)
    for (const auto& item : inside) KRV_FUZZ_CHECK(after.count(item.first) && after.at(item.first) == item.second);
  return 0;
}
