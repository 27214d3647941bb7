/*
 * Writes text to whatever output the process has. That is its own standard output handle when the
 * type is known, else the parent's console opened as CONOUT$ after AttachConsole, else nothing.
 * The choice is made on first use and kept for the process. The console handle is closed at exit.
 */
#include <windows.h>

#include "platform/standard_output.h"

namespace krv {
namespace {

// The console output opened after attaching to the parent's console.
class ConsoleOutput {
 public:
  ConsoleOutput() = default;
  ~ConsoleOutput() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;
  HANDLE Open() {
    handle_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    return handle_;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Decided once per process: a redirected standard output first, then the
// parent's console, else none.
HANDLE OutputHandle() {
  static ConsoleOutput console;
  static const HANDLE chosen = [] {
    const HANDLE own = GetStdHandle(STD_OUTPUT_HANDLE);
    if (own != nullptr && own != INVALID_HANDLE_VALUE && GetFileType(own) != FILE_TYPE_UNKNOWN)
      return own;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return INVALID_HANDLE_VALUE;
    return console.Open();
  }();
  return chosen;
}

}  // namespace

bool WriteStandardOutput(const std::string& text) {
  const HANDLE out = OutputHandle();
  if (out == INVALID_HANDLE_VALUE) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    // Writes go out in chunks of at most 64 KiB, and the loop carries on after partial writes.
    const DWORD chunk = static_cast<DWORD>(text.size() - done > 0x10000 ? 0x10000
                                                                         : text.size() - done);
    // A write that moves zero bytes returns false instead of looping forever.
    if (!WriteFile(out, text.data() + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace krv
