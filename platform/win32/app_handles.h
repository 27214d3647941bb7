// The application handles: set once at start-up, read by every dialog.
#pragma once
#include <windows.h>

namespace krv {

HINSTANCE AppInstance();
HWND AppMainWindow();
void SetAppHandles(HINSTANCE instance, HWND mainWindow);

}  // namespace krv
