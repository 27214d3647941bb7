// The terminal stands in for the dialogs on POSIX when there is one; the
// archive chooser has no terminal form.
#include "ui/gui.h"
#include "ui/terminal/terminal_device.h"

namespace krv {

bool GuiAvailable() { return TerminalDevice().IsOpen(); }

ArchiveChoice ChooseArchiveFile(std::string&, const std::string&) {
  return ArchiveChoice::Unavailable;
}

}  // namespace krv
