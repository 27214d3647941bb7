// POSIX has no dialogs: the archive run checks GuiAvailable() and takes its
// console paths, so these are never reached with a user to ask.
#include <cstring>

#include "ui/gui.h"

namespace krv {

bool GuiAvailable() { return false; }

ArchiveChoice ChooseArchiveFile(std::string&, const std::string&) {
  return ArchiveChoice::Cancelled;
}

int AskNewOutputName(const char*, const char*, char*) { return 1; }

Result RunPassphraseDialog(PassphraseCheck, void*, char*) { return kResultUserCancel; }

ExtractionProgress::ExtractionProgress() = default;
ExtractionProgress::~ExtractionProgress() = default;
Result ExtractionProgress::Update(std::int64_t, std::int64_t) { return kResultOk; }

}  // namespace krv
