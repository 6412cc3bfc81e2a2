/*
 * Points file descriptor 1 at a temporary file, keeps a duplicate of the old target and puts that
 * back at the first call of text or at destruction.
 */
#include "support/captured_stdout.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "support/files.h"

namespace testsupport {

CapturedStdout::CapturedStdout() {
  const char* base = getenv("TMPDIR");
  file_ = std::string(base && *base ? base : "/tmp") + "/captured-stdout-XXXXXX";
  int fd = mkstemp(file_.data());
  if (fd < 0) {
    ADD_FAILURE() << "cannot create " << file_;
    file_.clear();
    return;
  }
  std::fflush(nullptr);
  saved_ = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

CapturedStdout::~CapturedStdout() {
  restore();
  if (!file_.empty()) unlink(file_.c_str());
}

void CapturedStdout::restore() {
  // Nothing is captured: creating the file failed, or an earlier call already ended the capture.
  if (saved_ < 0) return;
  // Buffered output must reach the capture file before the descriptor changes back.
  std::fflush(nullptr);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
  saved_ = -1;
}

std::string CapturedStdout::text() {
  restore();
  return file_.empty() ? std::string() : read_file(file_);
}

}  // namespace testsupport
