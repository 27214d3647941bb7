// The entry-stream parser alone on arbitrary bytes, with real files in a
// scratch output directory. Each input runs twice: byte by byte, and in
// runs whose lengths come from the control byte; both must end with the
// same result and the same disk.
// Input: one control byte (bits 0-3: run length - 1, bit 4: --overwrite),
// then the decompressed entry stream.
#include <string>

#include "archive/extraction_events.h"
#include "archive/created_items.h"
#include "archive/entry_stream_parser.h"
#include "app/extract_event_handler.h"
#include "archive/output_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

namespace {

struct Outcome {
  krv::Result result;
  krvfuzz::TreeSnapshot inside;
};

// As the archive run does it: the output directory first in the list, the
// stream, the close of a file still open, then keep or roll back.
Outcome Extract(krvfuzz::Sandbox& sandbox, const std::uint8_t* stream, std::size_t size,
                std::size_t run, bool overwrite) {
  sandbox.Reset();
  krv::ReaderOptions options;
  options.noGui = true;
  options.overwrite = overwrite;
  krv::ExtractEventContext context;
  context.options = &options;
  std::string outputDir = sandbox.OutputDir();
  for (char& c : outputDir)
    if (c == '/') c = '\\';
  const std::string archivePath = (sandbox.root() / "archive.vxa").string();

  krv::CreatedItem* created = nullptr;
  KRV_FUZZ_CHECK(krv::PushCreatedItem(created, outputDir, std::string(),
                                      krv::ItemKind::KeptDirectory) == krv::kResultOk);
  krv::ExtractionState state;
  state.outputDir = &outputDir;
  state.archivePath = &archivePath;
  state.createdItems = created;
  state.callback = krv::HandleExtractEvent;
  state.context = &context;

  sandbox.ArmGuard();
  for (std::size_t at = 0; at < size; at += run)
    krv::ConsumeEntryBytes(state, stream + at, size - at < run ? size - at : run);
  krv::FinishEntryStream(state);
  if (state.outputFile) {
    if (state.error != krv::kResultOk) {
      krv::FileClose(state.outputFile);
    } else if (krv::FinishOutputFile(*state.outputItem, state.outputFile) != krv::kResultOk) {
      krv::FailExtraction(state, krv::kResultCantCreateFile, state.outputPath);
    }
  }
  created = state.createdItems;
  if (state.error == krv::kResultOk) {
    krv::KeepCreatedItems(created);
  } else {
    krv::CreatedItem* unrestored = krv::RollbackCreatedItems(created);
    krv::ReleaseCreatedItems(unrestored);
  }
  sandbox.DisarmGuard();
  return {state.error, sandbox.Inside()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static krvfuzz::Sandbox sandbox;
  const std::size_t run = (data[0] & 0x0F) + 1;
  const bool overwrite = (data[0] & 0x10) != 0;
  sandbox.Reset();
  const krvfuzz::TreeSnapshot outside = sandbox.Outside();
  const krvfuzz::TreeSnapshot inside = sandbox.Inside();

  const Outcome bytewise = Extract(sandbox, data + 1, size - 1, 1, overwrite);
  KRV_FUZZ_CHECK(krv::IsKnownResult(bytewise.result));
  KRV_FUZZ_CHECK(sandbox.Outside() == outside);
  if (bytewise.result != krv::kResultOk) KRV_FUZZ_CHECK(bytewise.inside == inside);
  if (!overwrite)
    for (const auto& item : inside)
      KRV_FUZZ_CHECK(bytewise.inside.count(item.first) &&
                     bytewise.inside.at(item.first) == item.second);

  const Outcome inRuns = Extract(sandbox, data + 1, size - 1, run, overwrite);
  KRV_FUZZ_CHECK(inRuns.result == bytewise.result);
  KRV_FUZZ_CHECK(inRuns.inside == bytewise.inside);
  return 0;
}
