/*
 * Wraps the controlling terminal's descriptor: the constructor opens /dev/tty, and Write and
 * ReadLine then talk to the person directly even when standard input and output are redirected.
 * O_NOCTTY keeps the open from making it a controlling terminal, and O_CLOEXEC keeps the
 * descriptor out of executed children.
 */
#include "ui/terminal/terminal_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/interrupt.h"

namespace krv {

TerminalDevice::TerminalDevice() { fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

TerminalDevice::~TerminalDevice() {
  if (fd_ >= 0) ::close(fd_);
}

void TerminalDevice::Write(const std::string& text) const {
  std::size_t at = 0;
  // Loops because write may take only part of the text; EINTR retries the same offset.
  while (at < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody left to read it
    at += static_cast<std::size_t>(n);
  }
}

LineRead TerminalDevice::ReadLine(char* buffer, std::size_t capacity, std::size_t& length) const {
  length = 0;
  // An EINTR retry returns to this check, so a signal that broke the read is noticed before the
  // next byte is read.
  for (;;) {
    if (InterruptRequested()) return LineRead::Interrupted;
    char c;
    const ssize_t n = ::read(fd_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LineRead::Failed;
    if (n == 0) return LineRead::End;
    if (c == '\n') break;
    // Bytes past capacity - 1 are read and dropped, so capacity must be at least 1 for the
    // terminator.
    if (length + 1 < capacity) buffer[length++] = c;
  }
  buffer[length] = '\0';
  return LineRead::Line;
}

void ClearProgressLine() {
  if (::isatty(STDERR_FILENO)) {
    // "\r" returns to column 0 and ESC [K erases to the end of the line; sizeof - 1 leaves out the
    // terminator.
    static const char kErase[] = "\r\x1b[K";
    (void)!::write(STDERR_FILENO, kErase, sizeof kErase - 1);
  }
}

}  // namespace krv
