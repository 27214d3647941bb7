// The save-as prompt for an output file that already exists.
#pragma once
#include <windows.h>

namespace krv {

// path: at least 260 bytes, the proposed name in, the settled name out.
// ask 0 opens the save dialog only if the file exists, 1 at once. The
// proposed extension is kept. Non-zero: the name may be written (an
// existing file was confirmed and proved writable, and is left in place);
// 0: the user cancelled the save dialog.
int PromptSaveAs(HWND owner, const char* title, char* path, int ask);

}  // namespace krv
