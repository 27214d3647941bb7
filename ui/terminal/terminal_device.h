// The controlling terminal (/dev/tty): where the person is, also while
// standard input and output are redirected. Non-copyable owner of the
// descriptor.
#pragma once
#include <cstddef>
#include <string>

namespace krv {

enum class LineRead {
  Line,         // a line, its end not stored
  End,          // end of input (Ctrl-D) before a line ended
  Interrupted,  // Ctrl-C, SIGTERM or SIGHUP arrived (platform/interrupt.h)
  Failed,       // the terminal went away or a read failed
};

class TerminalDevice {
 public:
  // Opens /dev/tty; IsOpen() tells whether there is one.
  TerminalDevice();
  ~TerminalDevice();
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Write(const std::string& text) const;
  // Reads one line into buffer (capacity - 1 bytes kept, the rest of the
  // line dropped) and terminates it; byte by byte, so that nothing of the
  // next line is taken.
  LineRead ReadLine(char* buffer, std::size_t capacity, std::size_t& length) const;

 private:
  int fd_ = -1;
};

// Erases a progress line that standard error may show, before a question
// takes the terminal.
void ClearProgressLine();

}  // namespace krv
