// The standard output of the test process itself, captured while the object lives into a file of
// its own beneath $TMPDIR (the test process's temporary directory), which it removes.
#pragma once

#include <string>

namespace testsupport {

class CapturedStdout {
 public:
  CapturedStdout();  // flushes what is buffered, then captures file descriptor 1
  ~CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  // Ends the capture and gives what was written; flush any buffer of the code under test first.
  std::string text();

 private:
  void restore();

  std::string file_;
  int saved_ = -1;
};

}  // namespace testsupport
