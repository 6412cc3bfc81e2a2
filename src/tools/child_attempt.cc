/*
 * Runs one child program and folds the outcome into a result and a 16-bit status. The words are
 * built first, then the program file is looked up, and only then is the child started; the first
 * step that fails decides the result, with status -1.
 */
#include "tools/child_attempt.h"

#include "platform/platform.h"
#include "tools/child_words.h"
#include "tools/program_file.h"

namespace {

constexpr int16_t NO_CHILD = -1;

// The termination type DOS reports for a child that did not end normally; a signal is the host's
// form of that.
constexpr int16_t ABNORMAL_END = 1;

ChildAttempt no_child(AttemptResult why) { return ChildAttempt{why, NO_CHILD}; }

int16_t status_of(const platform::ChildOutcome& outcome) {
  // The mask keeps the code within 0 to 255, so a child that ran never reports -1: an exit code of
  // -1 becomes 255. A signalled child with code 9 gives 0x0109, which is 265.
  int16_t code = static_cast<int16_t>(outcome.code & 0xFF);
  if (outcome.kind == platform::ChildOutcome::signalled)
    return static_cast<int16_t>((ABNORMAL_END << 8) | code);
  return code;
}

}  // namespace

ChildAttempt attempt_child(const char* path, const char* const argv[], int option_text_index) {
  const char* const* words = build_child_words(argv, option_text_index);
  if (words == nullptr) return no_child(AttemptResult::line_too_long);
  const char* program = find_program_file(path);
  if (program == nullptr) return no_child(AttemptResult::not_found);
  platform::ChildOutcome outcome = platform::run_program(program, words);
  switch (outcome.kind) {
    case platform::ChildOutcome::not_found:
      return no_child(AttemptResult::not_found);
    case platform::ChildOutcome::exec_refused:
      return no_child(AttemptResult::exec_refused);
    case platform::ChildOutcome::exited:
    case platform::ChildOutcome::signalled:
      break;
  }
  return ChildAttempt{AttemptResult::ran, status_of(outcome)};
}
