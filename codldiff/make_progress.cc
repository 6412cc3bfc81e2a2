#include "make_progress.h"

#include <unistd.h>

namespace codldiff {
namespace {

// Quick runs show no line at all; a long one is redrawn at most this often.
constexpr std::chrono::milliseconds SHOW_AFTER{1000};
constexpr std::chrono::milliseconds REDRAW_EVERY{100};

}  // namespace

Progress::Progress() : Progress(isatty(STDERR_FILENO) ? stderr : nullptr) {}

Progress::Progress(std::FILE* terminal) : terminal_(terminal) {}

void Progress::start(const char* pass, size_t total) {
  pass_ = pass;
  done_ = 0;
  total_ = total;
}

void Progress::advance() {
  ++done_;
  if (!terminal_) return;
  Clock::time_point now = Clock::now();
  if (now - started_ < SHOW_AFTER) return;
  if (shown_width_ > 0 && now - drawn_at_ < REDRAW_EVERY && done_ < total_) return;
  drawn_at_ = now;
  draw();
}

void Progress::draw() {
  int width = std::fprintf(terminal_, "\rcodldiff make: %s, %zu of %zu members", pass_, done_, total_);
  // Blanks over what is left of a longer line before it.
  if (width > 0 && width < shown_width_) std::fprintf(terminal_, "%*s", shown_width_ - width, "");
  if (width > shown_width_) shown_width_ = width;
  std::fflush(terminal_);
}

void Progress::finish() {
  if (!terminal_ || shown_width_ == 0) return;
  std::fprintf(terminal_, "\r%*s\r", shown_width_, "");
  std::fflush(terminal_);
  shown_width_ = 0;
}

}  // namespace codldiff
