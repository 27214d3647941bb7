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

}  // namespace

Result RunArchive(ReaderOptions& options, std::string& archivePath, std::string& outputDir,
                  const char* passphrase) {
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

  if (outputDir.empty() && !FsCurrentDirectory(outputDir)) {
    ShowLine(options, "Error: Specified output directory does not exist.");
    return kResultBadParams;
  }
  if (outputDir.empty() || outputDir.back() != '\\') outputDir += '\\';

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

  CreatedItem* created = nullptr;
  if (PushCreatedItem(created, outputDir, std::string(), ItemKind::KeptDirectory) != kResultOk) {
    ShowErrorMessage(options, "Error: Out of memory.");
    return kResultOutOfMemory;
  }
  Result result;
  {
    // The progress window lives for the extraction only.
    ExtractionProgress progress;
    ExtractEventContext context;
    context.options = &options;
    context.progress = dialogs ? &progress : nullptr;
    result = ExtractArchive(trailer, key.get(), created, archivePath, outputDir,
                            HandleExtractEvent, &context);
  }
  if (result == kResultOk) {
    KeepCreatedItems(created);
    return kResultOk;
  }
  CreatedItem* unrestored = RollbackCreatedItems(created);
  std::ostringstream message;
  message << "Error decrypting file(s)";
  // The person must learn where an original is that could not be put back.
  for (const CreatedItem* item = unrestored; item; item = item->next)
    message << "\n" << DisplayPath(item->path) << " could not be restored; the original is now "
            << DisplayPath(item->asidePath);
  ReleaseCreatedItems(unrestored);
  ShowLine(options, message.str());
  return result;
}

}  // namespace krv
