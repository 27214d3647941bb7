// What the archive run asks of the user interface. The Windows build shows
// real dialogs; on POSIX there are none and the run acts as in console mode
// wherever a dialog would open.
#pragma once
#include <cstdint>
#include <string>

#include "base/reader_options.h"
#include "base/result_codes.h"
#include "archive/trailer.h"
#include "crypto/cast5.h"

namespace krv {

// False where the platform has no dialogs.
bool GuiAvailable();

// The open dialog for the archive. True with archivePath set; false when the
// user cancelled or the chooser failed (the failure is reported through
// ShowErrorMessage).
bool ChooseArchiveFile(std::string& archivePath, const std::string& initialDir,
                       const ReaderOptions& options);

// The save-as prompt for an existing output file: copies proposedPath into
// target (260 bytes) and lets the user settle on a name. 1 when the user
// cancelled, 0 otherwise.
int AskNewOutputName(const char* title, const char* proposedPath, char* target);

// The modal passphrase dialog. outputDir is a 261-byte buffer, shown at start
// and filled with the chosen directory. *keySlot receives the archive key of
// the accepted attempt, or null.
Result RunPassphraseDialog(const ArchiveTrailer& trailer, Cast5KeySchedule** keySlot,
                           char* outputDir);

// The progress display of an extraction in GUI mode: nothing for about the
// first second, then a small window with a bar and a Cancel button, closed
// when the object goes. Where there are no dialogs it shows nothing.
class ExtractionProgress {
 public:
  ExtractionProgress();
  ~ExtractionProgress();
  ExtractionProgress(const ExtractionProgress&) = delete;
  ExtractionProgress& operator=(const ExtractionProgress&) = delete;

  // done of total payload bytes. Keeps the window responsive (at most every
  // ~50 ms); kResultUserCancel once the user pressed Cancel.
  Result Update(std::int64_t done, std::int64_t total);

 private:
  struct Display;
  Display* display_ = nullptr;
};

}  // namespace krv
