// A thin WinMain: keep the instance, create the hidden main window that owns
// every box and dialog, and hand the C runtime's argument vector on.
#include <windows.h>

#include <cstdlib>

#include "app/reader_main.h"
#include "platform/win32/app_handles.h"

namespace {

const char kClassName[] = "ZOVEvirid_Window";
const char kWindowTitle[] = "ZOVEvirid";

// Centres the window on the primary screen when it is created.
void OnCreate(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const int x = (GetSystemMetrics(SM_CXSCREEN) + r.left - r.right) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) + r.top - r.bottom) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    OnCreate(window);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  krv::SetAppHandles(instance, nullptr);
  HWND main = CreateWindowExA(0, kClassName, kWindowTitle, WS_OVERLAPPEDWINDOW,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  krv::SetAppHandles(instance, main);
  return krv::ReaderMain(__argc, __argv);
}
