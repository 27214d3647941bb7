/*
 * Records interrupt requests in a flag. The constructor installs NoteRequest for SIGINT and
 * SIGTERM and saves the previous handlers, the destructor restores them, and InterruptRequested
 * reads the flag, which nothing here clears.
 */
#include <csignal>

#include "platform/interrupt.h"

namespace krv {
namespace {

volatile std::sig_atomic_t g_requested = 0;

void NoteRequest(int signal) {
  g_requested = 1;
  // The C runtime resets the handler before it calls it.
  std::signal(signal, NoteRequest);
}

}  // namespace

struct InterruptWatch::Saved {
  void (*interrupt)(int);
  void (*terminate)(int);
};

InterruptWatch::InterruptWatch() : saved_(new Saved) {
  saved_->interrupt = std::signal(SIGINT, NoteRequest);
  saved_->terminate = std::signal(SIGTERM, NoteRequest);
}

InterruptWatch::~InterruptWatch() {
  std::signal(SIGINT, saved_->interrupt);
  std::signal(SIGTERM, saved_->terminate);
  delete saved_;
}

bool InterruptRequested() { return g_requested != 0; }

}  // namespace krv
