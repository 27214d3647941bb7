#include "ui/gui.h"

namespace krv {

bool GuiAvailable() { return true; }

}  // namespace krv
