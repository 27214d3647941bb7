// The two inflate engines side by side: the same archive through ISA-L and
// through zlib must end with the same result, the same events in the same
// order and the same files (after the run's keep or rollback).
// Input: one control byte, then the body.
//   control % 2 == 0: the body is the payload plaintext (a zlib stream);
//               == 1: the body is the entry stream, deflated at level
//                     (control >> 1) % 10 (0: stored blocks).
// Built with the ISA-L engine only (KRV_INFLATE=isal).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "archive/created_items.h"
#include "archive/extract_archive.h"
#include "crypto/key_derivation.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"
#include "tools/archive_writer.h"

namespace {

const char kPassphrase[] = "fuzz";

struct Event {
  krv::ExtractEventKind kind;
  std::string path;  // relative to the output directory when below it
  std::uint64_t done;
  std::int64_t total;
  krv::Result code;
  bool operator==(const Event& o) const {
    return kind == o.kind && path == o.path && done == o.done && total == o.total && code == o.code;
  }
};

struct Recording {
  std::string outputDir;
  std::vector<Event> events;
};

// Lets every entry through; a name that exists is refused (-11992), as in
// console mode without --overwrite.
krv::Result Record(krv::ExtractEvent& event, void* context) {
  auto* rec = static_cast<Recording*>(context);
  std::string path = event.path ? event.path : "";
  if (path.compare(0, rec->outputDir.size(), rec->outputDir) == 0) path.erase(0, rec->outputDir.size());
  rec->events.push_back({event.kind, path, event.done, event.total, event.code});
  if (event.kind == krv::ExtractEventKind::ChooseOutput) {
    std::snprintf(event.target, krv::kTargetSize, "%s", event.path);
  }
  return krv::kResultOk;
}

struct Outcome {
  krv::Result result;
  std::vector<Event> events;
  krvfuzz::TreeSnapshot inside;
};

Outcome Extract(krvfuzz::Sandbox& sandbox, const krv::ArchiveTrailer& trailer,
                const krv::Cast5KeySchedule* key, const std::string& archivePath,
                krv::InflateEngine engine) {
  sandbox.Reset();
  Recording rec;
  rec.outputDir = sandbox.OutputDir();
  for (char& c : rec.outputDir)
    if (c == '/') c = '\\';
  std::string outputDir = rec.outputDir;
  krv::CreatedItem* created = nullptr;
  KRV_FUZZ_CHECK(krv::PushCreatedItem(created, outputDir, std::string(),
                                      krv::ItemKind::KeptDirectory) == krv::kResultOk);
  sandbox.ArmGuard();
  const krv::Result result = krv::ExtractArchive(trailer, key, created, archivePath, outputDir,
                                                 Record, &rec, krv::SectorReading::Auto, engine);
  if (result == krv::kResultOk) {
    krv::KeepCreatedItems(created);
  } else {
    krv::CreatedItem* unrestored = krv::RollbackCreatedItems(created);
    krv::ReleaseCreatedItems(unrestored);
  }
  sandbox.DisarmGuard();
  return {result, rec.events, sandbox.Inside()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static krvfuzz::Sandbox sandbox;
  const std::uint8_t control = data[0];
  const krv::Bytes body(data + 1, data + size);
  krv::ArchiveWriteOptions options;
  options.passphrase = kPassphrase;
  options.trailer.iterationCount = 1;
  options.trailer.useGivenSalt = true;
  options.level = (control >> 1) % 10;
  krv::Bytes archive;
  std::string error;
  const bool sealed = control % 2 == 0 ? krv::SealPayload(body, options, archive, error)
                                       : krv::SealEntryStream(body, options, archive, error);
  if (!sealed) return 0;
  const std::string archivePath = (sandbox.root() / "archive.vxa").string();
  std::ofstream(archivePath, std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()),
             static_cast<std::streamsize>(archive.size()));
  krv::ArchiveTrailer trailer{};
  std::memcpy(trailer.bytes, archive.data() + archive.size() - sizeof trailer.bytes,
              sizeof trailer.bytes);
  krv::Cast5KeySchedule* key = nullptr;
  KRV_FUZZ_CHECK(krv::VerifyPassphrase(kPassphrase, &key, trailer.keyDerivation()) ==
                 krv::PassphraseVerdict::Right);

  const Outcome isal = Extract(sandbox, trailer, key, archivePath, krv::InflateEngine::Isal);
  const Outcome zlib = Extract(sandbox, trailer, key, archivePath, krv::InflateEngine::Zlib);
  krv::FreeArchiveKey(key);
  KRV_FUZZ_CHECK(isal.result == zlib.result);
  KRV_FUZZ_CHECK(isal.events == zlib.events);
  KRV_FUZZ_CHECK(isal.inside == zlib.inside);
  return 0;
}
