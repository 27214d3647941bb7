#include "archive/extract_archive.h"

#include "archive/entry_stream_parser.h"
#include "archive/extraction_events.h"
#include "archive/inflate_payload.h"
#include "archive/output_file.h"
#include "archive/sector_prefetcher.h"
#include "crypto/sector_cipher.h"
#include "platform/heap.h"

namespace krv {
namespace {

// Opens the archive at its first encrypted sector; false with the state's
// error set when the archive cannot be read there.
bool OpenPayload(ExtractionState& state, const ArchiveTrailer& trailer,
                 const std::string& archivePath) {
  const bool fieldsValid = trailer.dataOffset() >= 0 && trailer.payloadLength() >= 0;
  if (fieldsValid) state.archive = FileOpen(archivePath, "rb");
  if (!state.archive || !FileSeek(state.archive, trailer.dataOffset(), SEEK_SET)) {
    FailExtraction(state, kResultBadParams, archivePath.c_str());
    return false;
  }
  return true;
}

// The reader reads every sector that holds payload bytes and, when the
// payload ends on a sector boundary, one more before it reports the end.
std::uint32_t SectorsToRead(std::int64_t payloadLength) {
  const std::uint64_t sectors = static_cast<std::uint64_t>(payloadLength) / kSectorSize + 1;
  return sectors > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(sectors);
}

}  // namespace

Result ExtractArchive(const ArchiveTrailer& trailer, const Cast5KeySchedule* archiveKey,
                      CreatedItem*& created, const std::string& archivePath,
                      std::string& outputDir, ExtractCallback callback, void* context,
                      SectorReading reading, InflateEngine engine) {
  std::uint8_t plain[kSectorSize];
  std::uint8_t cipher[kSectorSize];
  ExtractionState state;
  state.trailer = &trailer;
  state.archiveKey = archiveKey;
  state.payloadLength = trailer.payloadLength();
  state.plain = plain;
  state.cipher = cipher;
  state.outputDir = &outputDir;
  state.archivePath = &archivePath;
  state.createdItems = created;
  state.callback = callback;
  state.context = context;
  state.inflateEngine = engine;
  for (char& c : outputDir)
    if (c == '/') c = '\\';

  SectorPrefetcher prefetcher;
  if (OpenPayload(state, trailer, archivePath)) {
    prefetcher.Prepare(state.archive, trailer, archiveKey, SectorsToRead(state.payloadLength), reading);
    state.prefetcher = &prefetcher;
    InflatePayload(state);
    prefetcher.Stop();
    state.prefetcher = nullptr;
    FinishEntryStream(state);
  }
  // A file whose size is below -1 ends with the stream and is still open;
  // after a failure the open file is only closed (the rollback undoes it).
  if (state.outputFile) {
    if (state.error != kResultOk) {
      FileClose(state.outputFile);
    } else if (FinishOutputFile(*state.outputItem, state.outputFile) != kResultOk) {
      FailExtraction(state, kResultCantCreateFile, state.outputPath, ExtractFailure::Write);
    }
  }
  SecureWipe(plain, sizeof plain);
  SecureWipe(cipher, sizeof cipher);

  ExtractEvent last;
  last.kind = ExtractEventKind::Progress;
  last.done = static_cast<std::uint64_t>(state.payloadLength);
  last.total = state.payloadLength;
  callback(last, context);

  state.archive = File();
  created = state.createdItems;
  return state.error;
}

}  // namespace krv
