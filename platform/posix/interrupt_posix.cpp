#include <signal.h>

#include <csignal>

#include "platform/interrupt.h"

namespace krv {
namespace {

volatile std::sig_atomic_t g_requested = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void NoteRequest(int) { g_requested = 1; }

}  // namespace

struct InterruptWatch::Saved {
  struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
};

InterruptWatch::InterruptWatch() : saved_(new Saved) {
  struct sigaction action {};
  action.sa_handler = NoteRequest;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read from the terminal returns EINTR, so a prompt
  // notices the request at once.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    ::sigaction(kSignals[i], &action, &saved_->previous[i]);
}

InterruptWatch::~InterruptWatch() {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    ::sigaction(kSignals[i], &saved_->previous[i], nullptr);
  delete saved_;
}

bool InterruptRequested() { return g_requested != 0; }

}  // namespace krv
