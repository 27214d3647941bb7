// The progress display on the terminal: one line on standard error, redrawn
// in place, only when standard error is a terminal and the run has lasted
// about a second; erased at the end. Nothing of it reaches a file or a pipe.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "ui/gui.h"

namespace krv {

using Clock = std::chrono::steady_clock;

struct ExtractionProgress::Display {
  Clock::time_point start = Clock::now();
  Clock::time_point lastDrawn;
  bool shown = false;
};

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

void WriteError(const char* text, std::size_t length) {
  (void)!::write(STDERR_FILENO, text, length);
}

}  // namespace

ExtractionProgress::ExtractionProgress() {
  if (::isatty(STDERR_FILENO)) display_ = new Display;
}

ExtractionProgress::~ExtractionProgress() {
  if (display_ && display_->shown) WriteError("\r\x1b[K", 4);
  delete display_;
}

Result ExtractionProgress::Update(std::int64_t done, std::int64_t total) {
  if (!display_ || total <= 0) return kResultOk;
  const Clock::time_point now = Clock::now();
  if (now - display_->start < kQuietStart) return kResultOk;
  if (display_->shown && now - display_->lastDrawn < kRedrawEvery) return kResultOk;
  display_->lastDrawn = now;
  display_->shown = true;
  const double seconds = std::chrono::duration<double>(now - display_->start).count();
  const double rate = done / seconds;  // payload bytes a second
  const long left = rate > 0 ? static_cast<long>((total - done) / rate + 0.5) : 0;
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "\r%3d%%  %.1f of %.1f MB  %.1f MB/s  %ld:%02ld left\x1b[K",
                              static_cast<int>(done * 100 / total), done / 1e6, total / 1e6,
                              rate / 1e6, left / 60, left % 60);
  if (n > 0) WriteError(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
  return kResultOk;
}

}  // namespace krv
