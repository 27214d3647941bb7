// What the archive run asks of the user interface. The Windows build shows
// real dialogs; on POSIX the controlling terminal asks instead (ui/terminal/),
// and where there is none the run acts as in console mode wherever a dialog
// would open.
#pragma once
#include <cstdint>
#include <string>

#include "base/passphrase_verdict.h"
#include "base/result_codes.h"

namespace krv {

// False where the platform has no dialogs and no terminal to ask on.
bool GuiAvailable();

enum class ArchiveChoice { Chosen, Cancelled, Failed, Unavailable };

// The open dialog for the archive; archivePath is set when Chosen. Failed:
// the chooser itself could not run (the caller tells the user). Unavailable:
// this interface has no chooser (the terminal), as if there were no dialogs.
ArchiveChoice ChooseArchiveFile(std::string& archivePath, const std::string& initialDir);

enum class OutputChoice {
  Write,     // target holds the name to write (the proposed one to overwrite)
  WriteAll,  // the same, and later existing files are overwritten unasked
  Skip,      // the entry is passed over and the existing file kept
  Cancel,    // the whole run stops
};

// The question for an existing output file: copies proposedPath into target
// (kTargetSize bytes) and lets the user settle on a name. The save-as
// prompt answers Write or Cancel; the terminal any of the four.
OutputChoice AskNewOutputName(const char* title, const char* proposedPath, char* target);

// Judges one passphrase typed into the dialog; the dialog keeps no secret
// beyond the call.
using PassphraseCheck = PassphraseVerdict (*)(const char* passphrase, void* context);

// The modal passphrase dialog. outputDir is a 261-byte buffer, shown at start
// and filled with the chosen directory. Every attempt goes to check: Right
// ends the dialog with kResultOk, Wrong shakes it and asks again,
// OutOfMemory ends it with kResultOutOfMemory; kResultUserCancel when the
// user gave up.
Result RunPassphraseDialog(PassphraseCheck check, void* context, char* outputDir);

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
