/*
 * Keeps the instance and main-window handles that SetAppHandles stores, and shows modal message
 * boxes that return once dismissed. Only warnings are owned by the main window, so they stay above
 * it; information and plain boxes have no owner.
 */
#include <windows.h>

#include "platform/message_box.h"
#include "platform/win32/app_handles.h"

namespace krv {
namespace {
HINSTANCE g_instance = nullptr;
HWND g_mainWindow = nullptr;
}  // namespace

HINSTANCE AppInstance() { return g_instance; }
HWND AppMainWindow() { return g_mainWindow; }
void SetAppHandles(HINSTANCE instance, HWND mainWindow) {
  g_instance = instance;
  g_mainWindow = mainWindow;
}

void ShowNativeBox(BoxKind kind, const std::string& title, const std::string& text) {
  if (kind == BoxKind::Warning) {
    MessageBoxA(g_mainWindow, text.c_str(), title.c_str(),
                MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  } else if (kind == BoxKind::Information) {
    MessageBoxA(nullptr, text.c_str(), title.c_str(),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  } else {
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_SETFOREGROUND);
  }
}

}  // namespace krv
