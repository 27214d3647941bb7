/*
 * Tests drive a separate reader process through these functions. ReaderProcess owns the process
 * handles. Window lookups enumerate top-level windows and keep the first visible one of that
 * process matching caption and class, polling through WaitUntil until a timeout. Controls are read
 * with messages that still answer across processes. Input is sent as messages, posted for buttons,
 * injected into the input queue, or produced as real X key events by a started Unix program.
 * Screenshots also start a Unix program and then wait for the file it writes.
 */
#include "gui_driver.h"

#include <cstdlib>
#include <string>

namespace krv::gui {
namespace {

// Carries the filter into EnumWindows and the result back out through its LPARAM; found stays null
// until a window matches.
struct WindowSearch {
  DWORD processId;
  const char* caption;    // null: any
  const char* className;  // null: any
  HWND except;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Windows of other processes, the excluded window and hidden windows are skipped; returning TRUE
  // lets enumeration go on.
  if (pid != search->processId || window == search->except || !IsWindowVisible(window)) {
    return TRUE;
  }
  char text[512];
  if (search->className) {
    GetClassNameA(window, text, sizeof text);
    if (lstrcmpA(text, search->className) != 0) return TRUE;
  }
  if (search->caption) {
    GetWindowTextA(window, text, sizeof text);
    if (lstrcmpA(text, search->caption) != 0) return TRUE;
  }
  search->found = window;
  // Returning FALSE stops EnumWindows, so the first match in enumeration order wins.
  return FALSE;
}

HWND FindWindowOf(DWORD pid, const char* caption, const char* className, HWND except,
                  int timeoutMs) {
  WindowSearch search = {pid, caption, className, except, nullptr};
  // Each poll enumerates all top-level windows again, so a window created after the call started
  // is still found. found stays null if none appears before the timeout.
  WaitUntil(
      [&] {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeoutMs);
  return search.found;
}

// Takes the first child of class Static (compared without case) whose text is not empty; empty
// statics are passed over.
BOOL CALLBACK FirstStaticText(HWND child, LPARAM param) {
  char className[32];
  GetClassNameA(child, className, sizeof className);
  if (lstrcmpiA(className, "Static") != 0) return TRUE;
  std::string text = WindowText(child);
  if (text.empty()) return TRUE;
  *reinterpret_cast<std::string*>(param) = text;
  return FALSE;
}

}  // namespace

std::string WindowsPath(const std::string& unixPath) {
  // For example "/tmp/a.txt" becomes "Z:\tmp\a.txt".
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

ReaderProcess::ReaderProcess(const std::string& exe, const std::vector<std::string>& args,
                             const std::string& workDir) {
  // Each argument is wrapped in double quotes, so {"--passphrase", "open sesame"} gives "exe"
  // "--passphrase" "open sesame". CreateProcessA needs a writable command buffer, hence
  // &command[0].
  std::string command = "\"" + exe + "\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                      workDir.c_str(), &startup, &info_)) {
    // On failure info_ is cleared, so started() reports false and the destructor touches no
    // handles.
    info_ = {};
  }
}

ReaderProcess::~ReaderProcess() {
  if (!info_.hProcess) return;
  // A process still running is terminated, and up to 5 s is allowed for it to end before both
  // handles are closed.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

HWND ReaderProcess::WaitForWindow(const char* caption, const char* className,
                                  int timeoutMs) const {
  return FindWindowOf(info_.dwProcessId, caption, className, nullptr, timeoutMs);
}

HWND ReaderProcess::WaitForAnyDialog(HWND except, int timeoutMs) const {
  return FindWindowOf(info_.dwProcessId, nullptr, kDialogClass, except, timeoutMs);
}

long ReaderProcess::WaitForExit(int timeoutMs) {
  if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
    TerminateProcess(info_.hProcess, 1);
    return 0x7FFFFFFF;
  }
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  // Going through LONG sign-extends the code, so a failure code such as -11987 comes back negative
  // instead of as a large DWORD.
  return static_cast<long>(static_cast<LONG>(code));
}

std::string WindowText(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string EditDisplay(HWND edit) {
  std::string all;
  // EM_GETLINE reads the buffer's capacity (1099) from its first WORD. It returns the count copied
  // without a terminator, hence the explicit length. Lines are joined with no separator.
  const int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
  for (int line = 0; line < lines; ++line) {
    char buffer[1100] = {};
    *reinterpret_cast<WORD*>(buffer) = sizeof buffer - 1;
    const LRESULT n = SendMessageA(edit, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer));
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

int EditLength(HWND edit) { return static_cast<int>(EditDisplay(edit).size()); }

// EM_GETSEL packs the start in the low word and the end in the high word of its result.
void EditSelection(HWND edit, int& start, int& end) {
  const LRESULT packed = SendMessageA(edit, EM_GETSEL, 0, 0);
  start = LOWORD(packed);
  end = HIWORD(packed);
}

RECT ChildRect(HWND dialog, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // Treating the RECT as two POINTs converts both corners from screen to dialog client coordinates
  // in one call.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void TypeChars(HWND control, const std::string& text) {
  // Each byte goes as one WM_CHAR with a repeat count of 1; SendMessage returns only after the
  // control has handled it.
  for (unsigned char c : text) SendMessageA(control, WM_CHAR, c, 1);
}

void ClickButton(HWND dialog, int id) {
  // lParam carries the button's handle, as a real BN_CLICKED does.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void PressKey(WORD virtualKey) {
  INPUT input[2] = {};
  input[0].type = INPUT_KEYBOARD;
  input[0].ki.wVk = virtualKey;
  // The second event is the same key with KEYEVENTF_KEYUP, so one call presses and releases it.
  input[1] = input[0];
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

bool CapsLockOn() { return (GetKeyState(VK_CAPITAL) & 1) != 0; }

void ResetCapsLock(HWND foreground) {
  SetForegroundWindow(foreground);
  Sleep(100);
  // Bit 0 of either key state is the toggle. The key is pressed only when the async or the thread
  // view reports it on; the sleeps give the focus change and the toggle time to take effect.
  if (!(GetAsyncKeyState(VK_CAPITAL) & 1) && !CapsLockOn()) return;
  PressKey(VK_CAPITAL);
  Sleep(200);
}

std::string MessageBoxText(HWND box) {
  std::string text;
  EnumChildWindows(box, FirstStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

void AnswerFileDialog(HWND dialog, const std::string& fileName) {
  SetWindowTextA(GetDlgItem(dialog, 1148), fileName.c_str());
  ClickButton(dialog, IDOK);
}

void CancelFileDialog(HWND dialog) { ClickButton(dialog, IDCANCEL); }

namespace {

// Starts a Unix program of the X side (Wine runs ELF programs too); it
// cannot be waited for from here.
bool StartUnixCommand(std::string command) {
  // Both handles are closed at once; nothing here waits for the child.
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace

bool PressRealKey(HWND target, const char* keyName) {
  RECT r;
  GetWindowRect(target, &r);
  // The pointer goes to the centre of the target: a rect of (100,200)-(300,260) gives "mousemove
  // 200 230 key Return".
  const std::string command = "/usr/bin/xdotool mousemove " + std::to_string((r.left + r.right) / 2) +
                              " " + std::to_string((r.top + r.bottom) / 2) + " key " + keyName;
  if (!StartUnixCommand(command)) return false;
  Sleep(700);  // xdotool starts, connects and types
  return true;
}

void TakeScreenshot(const char* name) {
  // An unset or empty variable turns every screenshot into a no-op.
  const char* dir = std::getenv("KRV_GUI_SCREENSHOTS");
  if (!dir || !*dir) return;
  Sleep(400);  // let the last repaint reach the X server
  const std::string file = std::string(dir) + "/" + name + ".png";
  if (!StartUnixCommand("/usr/bin/import -window root " + file)) return;
  // A Unix child is not waitable from here: wait for its file instead.
  const std::string windowsFile = WindowsPath(file);
  // Waits up to 10 s for the file to exist. The pause after it allows for a file that exists but
  // is not yet fully written.
  WaitUntil([&] { return GetFileAttributesA(windowsFile.c_str()) != INVALID_FILE_ATTRIBUTES; },
            10000);
  Sleep(500);
}

}  // namespace krv::gui
