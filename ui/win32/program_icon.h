// The program's own icon (resource IDI_PROGRAM, the lowest icon id, which
// Explorer shows for the .exe) on the title bars of our windows.
#pragma once
#include <windows.h>

namespace krv {

// Puts the large and the small program icon on the window's title bar. The
// icons are loaded shared at the system's sizes: the system owns them.
void SetProgramIcon(HWND window);

}  // namespace krv
