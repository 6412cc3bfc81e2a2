// The progress line of "codldiff make": on a terminal, once the run has taken a second, one line
// that updates in place with the members done of the total. Nothing at all elsewhere.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace codldiff {

class Progress {
 public:
  // The line goes to the error stream when it is a terminal; otherwise nothing is ever shown.
  Progress();
  // A progress line to terminal, or none when it is null.
  explicit Progress(std::FILE* terminal);
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Begins counting a new pass over total members, such as "comparing".
  void start(const char* pass, size_t total);
  // One more member of the pass is done.
  void advance();
  // Clears the line, if one was shown, so that what is printed next starts on a clean line.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  void draw();

  std::FILE* terminal_;
  Clock::time_point started_ = Clock::now();
  Clock::time_point drawn_at_{};
  int shown_width_ = 0;  // the length of the line on the terminal; 0 when none is shown
  const char* pass_ = "";
  size_t done_ = 0;
  size_t total_ = 0;
};

}  // namespace codldiff
