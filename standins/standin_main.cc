#include "standin_main.h"

#include <cstdio>
#include <exception>

#include "escaped_text.h"
#include "failure.h"
#include "interrupt_handling.h"
#include "platform/ascii_case.h"
#include "platform/platform.h"

namespace standins {

bool arguments_match(const Arguments& words, const Arguments& pattern) {
  if (words.size() != pattern.size()) return false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (pattern[i] == "*") {
      // Even "*" refuses an empty word, so a matched operand has at least one character.
      if (words[i].empty()) return false;
    } else if (!equal_ignoring_case(words[i].c_str(), pattern[i].c_str())) {
      return false;
    }
  }
  return true;
}

namespace {

// A message may hold bytes of an archive or of a tool's output: it is shown escaped, whole.
void report(const char* name, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", name, escaped(message).c_str());
}

}  // namespace

int run_standin(const char* name, const char* usage, int argc, char** argv,
                const std::function<bool(const Arguments&)>& work) {
  platform::fill_closed_standard_streams();
  handle_interrupts_for_life();
  Arguments words(argv + 1, argv + argc);
  try {
    if (work(words)) return exit_done;
    // Flushed first, so that earlier output comes before the usage text where both streams share a
    // terminal.
    std::fflush(stdout);
    std::fputs(usage, stderr);
    return exit_usage;
  } catch (const Failure& failure) {
    report(name, failure.message);
    return exit_failed;
  } catch (const std::exception& error) {
    report(name, error.what());
    return exit_failed;
  }
}

}  // namespace standins
