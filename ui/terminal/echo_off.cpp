#include "ui/terminal/echo_off.h"

#include <unistd.h>

namespace krv {

EchoOff::EchoOff(int fd) : fd_(fd) {
  if (::tcgetattr(fd_, &saved_) != 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  // Ctrl-\ and Ctrl-Z would end or stop the process with the echo still off;
  // Ctrl-C stays, and the run's handler turns it into a cancel.
  quiet.c_cc[VQUIT] = _POSIX_VDISABLE;
  quiet.c_cc[VSUSP] = _POSIX_VDISABLE;
  changed_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
}

EchoOff::~EchoOff() {
  if (changed_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

}  // namespace krv
