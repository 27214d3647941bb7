#include "app/archive_run.h"

#include <sstream>

#include "app/archive_key.h"
#include "app/user_messages.h"
#include "app/self_archive.h"
#include "archive/created_items.h"
#include "archive/extract_archive.h"
#include "app/extract_event_handler.h"
#include "crypto/key_derivation.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "ui/gui.h"

namespace krv {
namespace {

void ShowLine(const ReaderOptions& options, const std::string& text) {
  std::ostringstream message;
  message << text << std::endl;
  ShowErrorMessage(options, message.str());
}

// Wipes and frees the archive key on every way out of the run.
class ArchiveKeySlot {
 public:
  ArchiveKeySlot() = default;
  ~ArchiveKeySlot() { FreeArchiveKey(key_); }
  ArchiveKeySlot(const ArchiveKeySlot&) = delete;
  ArchiveKeySlot& operator=(const ArchiveKeySlot&) = delete;
  Cast5KeySchedule** slot() { return &key_; }
  const Cast5KeySchedule* get() const { return key_; }

 private:
  Cast5KeySchedule* key_ = nullptr;
};

// Undoes a failed run and names the originals that could not be put back;
// headline (if any) comes first.
void RollBack(const ReaderOptions& options, CreatedItem* created, const char* headline) {
  CreatedItem* unrestored = RollbackCreatedItems(created);
  std::ostringstream message;
  if (headline) message << headline;
  // The person must learn where an original is that could not be put back.
  for (const CreatedItem* item = unrestored; item; item = item->next)
    message << (message.tellp() > 0 ? "\n" : "") << DisplayPath(item->path)
            << " could not be restored; the original is now " << DisplayPath(item->asidePath);
  ReleaseCreatedItems(unrestored);
  if (message.tellp() > 0) ShowLine(options, message.str());
}

// --include patterns that took no entry: each is named, and the run fails
// as a mistyped name must not look like success.
Result ReportUnmatched(const ReaderOptions& options, const ExtractEventContext& context) {
  Result result = kResultOk;
  for (std::size_t i = 0; i < options.includes.size(); ++i) {
    if (context.matched[i]) continue;
    ShowLine(options, "nothing matched " + DisplayPath(ArchiveNameToNative(options.includes[i])));
    result = kResultBadParams;
  }
  return result;
}

}  // namespace

Result RunArchive(ReaderOptions& options, std::string& archivePath, std::string& outputDir,
                  const char* passphrase) {
  const bool writes = options.mode == RunMode::Extract;
  // Listing and testing write nothing, so an output directory is a mistake.
  if (!writes && !outputDir.empty()) {
    ShowUsage(options);
    return kResultBadParams;
  }
  // Ctrl-C, SIGTERM and SIGHUP only set a flag from here on: the prompts
  // and the extraction's next event read it, and the rollback runs to its
  // end whatever else arrives.
  InterruptWatch interrupts;
  // Without dialogs the run takes the console paths, but its messages are
  // still shown unless --no-gui asks for silence.
  const bool dialogs = !options.noGui && GuiAvailable();
  // A self-decrypting archive started without an archive operand opens
  // itself.
  if (archivePath.empty() && !FindSelfArchive(archivePath)) {
    if (!dialogs) {
      ShowUsage(options);
      return kResultBadParams;
    }
    switch (ChooseArchiveFile(archivePath, outputDir)) {
      case ArchiveChoice::Chosen:
        break;
      case ArchiveChoice::Failed:
        ShowLine(options, "An error occured while trying to obtain filename from user");
        return kResultOk;
      case ArchiveChoice::Cancelled:
        return kResultOk;
      case ArchiveChoice::Unavailable:
        ShowUsage(options);
        return kResultBadParams;
    }
  }

  ArchiveTrailer trailer;
  switch (LoadTrailer(archivePath, trailer)) {
    case TrailerLoad::CannotOpen:
      ShowLine(options, "Unable to open file " + DisplayPath(archivePath));
      return kResultBadParams;
    case TrailerLoad::NotAnArchive:
      ShowErrorMessage(options, "File " + DisplayPath(archivePath) + " is not a valid SDA or EA file\n");
      return kResultBadParams;
    case TrailerLoad::Loaded:
      break;
  }

  if (writes && outputDir.empty() && !FsCurrentDirectory(outputDir)) {
    ShowLine(options, "Error: Specified output directory does not exist.");
    return kResultBadParams;
  }
  if (writes && (outputDir.empty() || outputDir.back() != '\\')) outputDir += '\\';

  if (!passphrase && !dialogs) {
    ShowErrorMessage(options, "Passphrase required to decrypt archive.");
    return kResultBadParams;
  }
  ArchiveKeySlot key;
  const Result keyResult = AcquireArchiveKey(trailer, key.slot(), passphrase, outputDir);
  if (keyResult == kResultUserCancel) return kResultUserCancel;
  if (keyResult == kResultOutOfMemory) {
    ShowErrorMessage(options, "Error: Out of memory.");
    return kResultOutOfMemory;
  }
  if (keyResult != kResultOk) {
    ShowLine(options, "Error: Bad passphrase.");
    return kResultBadPassphrase;
  }

  // Listing and testing name entries by their paths in the archive (the
  // passphrase dialog may have offered a directory).
  if (!writes) outputDir.clear();
  CreatedItem* created = nullptr;
  if (writes &&
      PushCreatedItem(created, outputDir, std::string(), ItemKind::KeptDirectory) != kResultOk) {
    ShowErrorMessage(options, "Error: Out of memory.");
    return kResultOutOfMemory;
  }
  ResultOutput output;
  ExtractEventContext context;
  context.options = &options;
  context.output = &output;
  context.matched.assign(options.includes.size(), false);
  Result result;
  {
    // The progress window lives for the extraction only.
    ExtractionProgress progress;
    context.progress = dialogs ? &progress : nullptr;
    context.outputDirLength = outputDir.size();
    result = ExtractArchive(trailer, key.get(), created, archivePath, outputDir,
                            HandleExtractEvent, &context);
  }
  if (result != kResultOk) {
    RollBack(options, created, "Error decrypting file(s)");
    return result;
  }
  if (options.mode == RunMode::List) output.Finish(TallyText(context));
  result = ReportUnmatched(options, context);
  if (options.mode == RunMode::Test && result == kResultOk) output.Finish("OK: " + TallyText(context));
  if (result != kResultOk) {
    RollBack(options, created, nullptr);
    return result;
  }
  KeepCreatedItems(created);
  return kResultOk;
}

}  // namespace krv
