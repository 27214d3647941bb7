// The progress window of a long extraction. It has no message loop of its
// own: the extraction callback pumps its messages between two runs of bytes.
#include <windows.h>
#include <commctrl.h>

#include <new>

#include "platform/win32/app_handles.h"
#include "ui/gui.h"

namespace krv {

constexpr char kProgressClass[] = "KrvProgressWindow";
constexpr char kProgressCaption[] = "Orvane Server Archive Reader - Extracting";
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

LRESULT CALLBACK ProgressWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* cancelled = reinterpret_cast<bool*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  const bool cancelPressed = message == WM_COMMAND && LOWORD(wParam) == IDCANCEL;
  if ((cancelPressed || message == WM_CLOSE) && cancelled) {
    *cancelled = true;
    EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND AddChild(HWND parent, const char* className, const char* text, DWORD style, int x, int y,
              int width, int height, int id) {
  HWND child = CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                               height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               AppInstance(), nullptr);
  SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return child;
}

// The window with its bar and Cancel button, centred on the screen.
HWND CreateProgressWindow(bool* cancelled, HWND* bar) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ProgressWndProc;
  wc.hInstance = AppInstance();
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kProgressClass;
  RegisterClassA(&wc);  // a second extraction finds it registered

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  RECT frame = {0, 0, 340, 96};
  AdjustWindowRect(&frame, style, FALSE);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HWND window = CreateWindowExA(0, kProgressClass, kProgressCaption, style,
                                (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                AppMainWindow(), nullptr, AppInstance(), nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cancelled));
  AddChild(window, "STATIC", "Extracting files ...", SS_LEFT, 12, 10, 316, 16, -1);
  *bar = AddChild(window, PROGRESS_CLASSA, "", 0, 12, 32, 316, 18, 100);
  SendMessageA(*bar, PBM_SETRANGE32, 0, kBarRange);
  AddChild(window, "BUTTON", "Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON, 248, 62, 80, 24, IDCANCEL);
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
