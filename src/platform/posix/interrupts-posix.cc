// Interrupts on a POSIX host: the handlers record the signal, the run acts at its safe points
// (interrupts.cc); SIGPIPE is ignored, and children get back the disposition codlgen started with.
#include "platform/interrupts.h"

#include <signal.h>
#include <sys/prctl.h>

#include "platform/host_interrupts.h"
#include "platform/posix/child_signals-posix.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {
namespace {

// SIGQUIT (Ctrl-\) ends the run as SIGTERM does, not with the state of a killed run.
constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t caught_signal = 0;

// The signals a child must get back with their default action: those this process records (a
// handler would not survive exec anyway, but must not run in the child before it), and SIGPIPE
// where codlgen ignores it for itself only.
sigset_t defaults_for_child;
sigset_t interrupts;

extern "C" void record_interrupt(int signal_number) {
  // The first one counts; a second Ctrl-C changes nothing.
  if (caught_signal == 0) caught_signal = signal_number;
}

bool ignored_at_start(int signal_number) {
  struct sigaction current {};
  return sys::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void record_on(int signal_number) {
  struct sigaction record {};
  record.sa_handler = record_interrupt;
  record.sa_mask = interrupts;
  // No SA_RESTART: a call the signal breaks into (console output into a full pipe, the wait for
  // a child) returns, so that nothing waits on after an interrupt.
  record.sa_flags = 0;
  if (sys::sigaction(signal_number, &record, nullptr) == 0)
    sigaddset(&defaults_for_child, signal_number);
}

void ignore_broken_pipes() {
  if (ignored_at_start(SIGPIPE)) return;
  sigaddset(&defaults_for_child, SIGPIPE);
  sys::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void record_host_interrupts() {
  sigemptyset(&defaults_for_child);
  sigemptyset(&interrupts);
  for (int signal_number : INTERRUPT_SIGNALS) sigaddset(&interrupts, signal_number);
  ignore_broken_pipes();
  for (int signal_number : INTERRUPT_SIGNALS)
    if (!ignored_at_start(signal_number)) record_on(signal_number);
}

void end_process_by_signal(int signal_number) {
  sys::signal(signal_number, SIG_DFL);
  // SIGQUIT's default action dumps core, which would leave a file in the starting directory.
  sys::prctl(PR_SET_DUMPABLE, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sys::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  sys::raise(signal_number);
  sys::_exit(128 + signal_number);
}

int pending_interrupt() { return caught_signal; }

const sigset_t& child_default_signals() { return defaults_for_child; }

const sigset_t& interrupt_signals() { return interrupts; }

}  // namespace platform
