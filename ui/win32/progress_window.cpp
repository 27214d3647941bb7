// The progress window of a long extraction. It has no message loop of its
// own: the extraction callback pumps its messages between two runs of bytes.
#include <windows.h>
#include <commctrl.h>

#include <new>

#include "platform/win32/app_handles.h"
#include "ui/gui.h"
#include "ui/resource_ids.h"
#include "ui/win32/program_icon.h"

namespace krv {

constexpr DWORD kShowAfterMs = 1000;
constexpr DWORD kPumpEveryMs = 50;
constexpr int kBarRange = 1000;

struct ExtractionProgress::Display {
  DWORD start = 0;
  DWORD lastPump = 0;
  HWND window = nullptr;
  HWND bar = nullptr;
  bool cancelled = false;
};

namespace {

INT_PTR CALLBACK ProgressDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, GWLP_USERDATA, lParam);
    SetProgramIcon(window);
    SendDlgItemMessageA(window, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kBarRange);
    return TRUE;
  }
  auto* cancelled = reinterpret_cast<bool*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  const bool cancelPressed = message == WM_COMMAND && LOWORD(wParam) == IDCANCEL;
  if ((cancelPressed || message == WM_CLOSE) && cancelled) {
    *cancelled = true;
    EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
    return TRUE;
  }
  return FALSE;
}

// The window with its bar and Cancel button, centred on the screen; laid out
// in dialog units by its template, so it scales with the DPI.
HWND CreateProgressWindow(bool* cancelled, HWND* bar) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  HWND window = CreateDialogParamA(AppInstance(), MAKEINTRESOURCEA(IDD_PROGRESS), AppMainWindow(),
                                   ProgressDialogProc, reinterpret_cast<LPARAM>(cancelled));
  if (!window) return nullptr;
  *bar = GetDlgItem(window, IDC_PROGRESS_BAR);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

void PumpMessages(HWND window) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for whoever runs the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (!IsDialogMessageA(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

}  // namespace

ExtractionProgress::ExtractionProgress() : display_(new (std::nothrow) Display()) {
  if (display_) display_->start = display_->lastPump = GetTickCount();
}

ExtractionProgress::~ExtractionProgress() {
  if (!display_) return;
  if (display_->window) {
    SetWindowLongPtrA(display_->window, GWLP_USERDATA, 0);
    DestroyWindow(display_->window);
  }
  delete display_;
}

Result ExtractionProgress::Update(std::int64_t done, std::int64_t total) {
  Display* d = display_;
  if (!d) return kResultOk;
  const DWORD now = GetTickCount();
  if (now - d->lastPump >= kPumpEveryMs) {
    d->lastPump = now;
    if (!d->window && now - d->start >= kShowAfterMs) {
      d->window = CreateProgressWindow(&d->cancelled, &d->bar);
    }
    if (d->window) {
      const std::int64_t position = total > 0 ? done * kBarRange / total : 0;
      SendMessageA(d->bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
      PumpMessages(d->window);
    }
  }
  return d->cancelled ? kResultUserCancel : kResultOk;
}

}  // namespace krv
