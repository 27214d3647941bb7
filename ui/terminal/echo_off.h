// Typing without echo on the terminal, for the passphrase; the previous
// mode comes back with the destructor, on every way out. Non-copyable.
#pragma once
#include <termios.h>

namespace krv {

class EchoOff {
 public:
  explicit EchoOff(int fd);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  // False when the terminal refused the change: what is typed would show.
  bool active() const { return changed_; }

 private:
  int fd_;
  bool changed_ = false;
  termios saved_{};
};

}  // namespace krv
