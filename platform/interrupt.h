// Requests from outside to stop (Ctrl-C, SIGTERM, SIGHUP; on Windows the C
// runtime's SIGINT and SIGTERM). While an InterruptWatch lives, a request
// only sets a flag: the run reads it at its next event and stops with a
// rollback, and a second request cannot cut that rollback short.
#pragma once

namespace krv {

class InterruptWatch {
 public:
  // Installs the flag-setting handler; the previous handlers come back
  // with the destructor.
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  struct Saved;
  Saved* saved_ = nullptr;
};

// True once a request arrived while a watch lived; stays set.
bool InterruptRequested();

}  // namespace krv
