/*
 * Reads a passphrase from standard input with echo turned off, and restores the terminal through a
 * scope guard whose form is chosen per platform at compile time. ReadHiddenLine creates the guard
 * before anything else and gives up when input is not a terminal. It then prompts on stderr and
 * reads up to the newline, all while the guard is alive.
 */
#include "tools/passphrase_prompt.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace krv {
namespace {

#ifdef _WIN32

// Echo is off while it lives; the console mode comes back on every path.
class EchoOff {
 public:
  EchoOff() : in_(GetStdHandle(STD_INPUT_HANDLE)) {
    isTerminal_ = in_ != INVALID_HANDLE_VALUE && GetConsoleMode(in_, &saved_) != 0;
    if (isTerminal_) SetConsoleMode(in_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  ~EchoOff() {
    if (isTerminal_) SetConsoleMode(in_, saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool isTerminal() const { return isTerminal_; }

 private:
  HANDLE in_;
  DWORD saved_ = 0;
  bool isTerminal_ = false;
};

#else

class EchoOff {
 public:
  EchoOff() {
    isTerminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (isTerminal_) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH also discards input typed before the change, so nothing entered while echo was
      // still on ends up in the passphrase.
      tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
  }
  ~EchoOff() {
    if (isTerminal_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool isTerminal() const { return isTerminal_; }

 private:
  termios saved_{};
  bool isTerminal_ = false;
};

#endif

}  // namespace

bool ReadHiddenLine(const char* prompt, std::string& line) {
  line.clear();
  EchoOff echoOff;
  if (!echoOff.isTerminal()) return false;
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  bool ended = false;
  // Reading stops at a newline or at EOF. End of input without a newline makes the call return
  // false, though line still holds what was read.
  for (int c; (c = std::getchar()) != EOF;) {
    if (c == '\n') {
      ended = true;
      break;
    }
    line += static_cast<char>(c);
  }
  std::fputc('\n', stderr);  // the typed Enter was not echoed
  // Drops a trailing carriage return, so a line typed as secret followed by CR LF yields just
  // secret.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ended;
}

}  // namespace krv
