// Drives krvreader.exe from outside, as a user would: starts it, finds its
// windows by caption and class, reads and types into controls, clicks,
// answers boxes and file dialogs, and reads the 32-bit exit code.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace krv::gui {

constexpr char kDialogClass[] = "#32770";
constexpr char kPassphraseCaption[] = "Orvane Server Self Decrypting Archive - Enter Passphrase";
constexpr char kErrorCaption[] = "Orvane Server Archive Reader Error";

// The Windows form of a path on the Unix side (Z: maps to /).
std::string WindowsPath(const std::string& unixPath);

class ReaderProcess {
 public:
  // Starts `exe` with the arguments (each quoted) in workDir.
  ReaderProcess(const std::string& exe, const std::vector<std::string>& args,
                const std::string& workDir);
  ~ReaderProcess();
  ReaderProcess(const ReaderProcess&) = delete;
  ReaderProcess& operator=(const ReaderProcess&) = delete;

  bool started() const { return info_.hProcess != nullptr; }
  // A visible top-level window of the process with this caption and class;
  // null after timeoutMs.
  HWND WaitForWindow(const char* caption, const char* className = kDialogClass,
                     int timeoutMs = 15000) const;
  // Any visible top-level dialog of the process other than `except`.
  HWND WaitForAnyDialog(HWND except, int timeoutMs = 15000) const;
  // The 32-bit exit code, or 0x7FFFFFFF if it did not end in time (it is
  // then terminated).
  long WaitForExit(int timeoutMs = 30000);
  bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_ = {};
};

std::string WindowText(HWND window);
// What an edit shows, line by line joined (edits refuse cross-process
// WM_GETTEXT, EM_GETLINE still answers).
std::string EditDisplay(HWND edit);
// Length of the display (cross-process WM_GETTEXTLENGTH answers 0 for edits).
int EditLength(HWND edit);
// Start and end of the edit's selection.
void EditSelection(HWND edit, int& start, int& end);
// Rectangle of a control relative to its dialog's client area.
RECT ChildRect(HWND dialog, HWND child);

void TypeChars(HWND control, const std::string& text);
// A BN_CLICKED from the button; posted, so that a modal box it opens does
// not block the driver.
void ClickButton(HWND dialog, int id);
// Presses and releases a key through the input queue.
void PressKey(WORD virtualKey);
// Presses a key as a real X key event (xdotool key NAME, e.g. "Return") with
// the pointer over target. Wine leaves the X input focus of captioned
// windows to the window manager, and Xvfb runs none: the focus stays
// PointerRoot and the X server hands keys to the window under the pointer,
// whatever window Windows made active. Unlike PressKey, the key then goes
// through Wine's keyboard path to the window that has the Win32 focus.
// False when xdotool could not be started.
bool PressRealKey(HWND target, const char* keyName);
bool CapsLockOn();
// Leaves Caps Lock off.
void ResetCapsLock(HWND foreground);

// The text of a message box (its first non-empty static).
std::string MessageBoxText(HWND box);
// Sets the file name (control 1148) and presses the button.
void AnswerFileDialog(HWND dialog, const std::string& fileName);
void CancelFileDialog(HWND dialog);

// Polls until pred() holds; false after timeoutMs.
template <typename Pred>
bool WaitUntil(Pred pred, int timeoutMs = 5000) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (pred()) return true;
    Sleep(20);
  }
  return pred();
}

// Screenshot of the whole X screen into $KRV_GUI_SCREENSHOTS/name.png when
// that variable is set; nothing otherwise.
void TakeScreenshot(const char* name);

}  // namespace krv::gui
