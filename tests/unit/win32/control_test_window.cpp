/*
 * Creates on first use one visible host window that every TestControl is a child of. Helpers edit
 * this thread's keyboard state and drain its message queue before a test checks a control.
 */
#include "control_test_window.h"

namespace krv::test {
namespace {
const char kHostClass[] = "KrvControlTestHost";

void RegisterHostClass() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kHostClass;
  RegisterClassA(&wc);
}

}  // namespace

HWND SharedHostWindow() {
  // The static's initializer runs once, so the class is registered and the host created on the
  // first call only; the host is never destroyed.
  static HWND host = [] {
    RegisterHostClass();
    return CreateWindowExA(0, kHostClass, "controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                           520, 240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }();
  return host;
}

TestControl::TestControl(const char* className, const char* text, DWORD style, int x, int y,
                         int width, int height, int id) {
  // For a child window, the menu argument carries its control identifier.
  window_ = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                            height, SharedHostWindow(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleA(nullptr), nullptr);
}

TestControl::~TestControl() { DestroyWindow(window_); }
void SetKeyToggled(int virtualKey, bool on) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // Bit 0 of a key's state is its toggle; SetKeyDown below uses the 0x80 down bit instead.
  keys[virtualKey] = static_cast<BYTE>(on ? (keys[virtualKey] | 1) : (keys[virtualKey] & ~1));
  SetKeyboardState(keys);
}

void SetKeyDown(int virtualKey, bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[virtualKey] =
      static_cast<BYTE>(down ? (keys[virtualKey] | 0x80) : (keys[virtualKey] & ~0x80));
  SetKeyboardState(keys);
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace krv::test
