// Controls under test live in one visible top-level window that stays for
// the whole run: without a window manager Wine waits about two seconds for
// every top-level window that is hidden or destroyed.
#pragma once
#include <windows.h>

namespace krv::test {

// A child control of the shared host; destroyed with the object.
class TestControl {
 public:
  TestControl(const char* className, const char* text, DWORD style, int x, int y, int width,
              int height, int id);
  ~TestControl();
  TestControl(const TestControl&) = delete;
  TestControl& operator=(const TestControl&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

HWND SharedHostWindow();

// Sets or clears the toggle bit of a key in this thread's keyboard state.
void SetKeyToggled(int virtualKey, bool on);
void SetKeyDown(int virtualKey, bool down);
// Runs the message queue dry.
void PumpMessages();

}  // namespace krv::test
