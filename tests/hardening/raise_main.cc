// codlgen that raises a signal within itself at a chosen safe point, for tests only:
// CODLGEN_RAISE=SIGNAL:N raises signal SIGNAL at the Nth point at which the run checks for an
// interrupt, as if it had arrived just before. It makes an interrupt during the checks of the
// members land at the same place on every run.
#include <cstdio>
#include <cstdlib>

#include "run/run_sequence.h"
#include "platform/testing/hooks.h"

int main(int argc, char* argv[]) {
  if (const char* plan = std::getenv("CODLGEN_RAISE")) {
    int signal_number = 0, nth = 0;
    if (std::sscanf(plan, "%d:%d", &signal_number, &nth) != 2 || nth < 1) {
      std::fprintf(stderr, "bad CODLGEN_RAISE %s\n", plan);
      return 99;
    }
    platform::testing::raise_at_interrupt_point(signal_number, nth);
  }
  run_codlgen(argc, argv);
}
