// One attempt to run a child program, keeping apart why no child started.
#pragma once

#include <cstdint>

enum class AttemptResult { ran, not_found, line_too_long, exec_refused };

struct ChildAttempt {
  AttemptResult result;
  int16_t status;  // the status run_child reports: -1 unless the child ran
};

// Runs the program at path (see find_program_file) with the words of argv (see
// build_child_words) and waits for it.
ChildAttempt attempt_child(const char* path, const char* const argv[], int option_text_index);
