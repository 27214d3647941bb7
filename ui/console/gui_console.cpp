// POSIX has no dialogs: the archive run checks GuiAvailable() and takes its
// console paths, so these are never reached with a user to ask.
#include <cstring>

#include "ui/gui.h"

namespace krv {

bool GuiAvailable() { return false; }

bool ChooseArchiveFile(std::string&, const std::string&, const ReaderOptions&) {
  return false;
}

int AskNewOutputName(const char*, const char*, char*) { return 1; }

Result RunPassphraseDialog(const ArchiveTrailer&, Cast5KeySchedule** keySlot,
                           char*) {
  *keySlot = nullptr;
  return kResultUserCancel;
}

ExtractionProgress::ExtractionProgress() = default;
ExtractionProgress::~ExtractionProgress() = default;
Result ExtractionProgress::Update(std::int64_t, std::int64_t) { return kResultOk; }

}  // namespace krv
