// Interrupts on a POSIX host: the handlers record the signal, the run acts at its safe points
// (interrupts.cc); SIGPIPE is ignored, and children get back the disposition codlgen started with.
#include "platform/interrupts.h"

#include <signal.h>

#include "platform/host_interrupts.h"
#include "platform/posix/child_signals-posix.h"
#include "platform/posix/system_calls-posix.h"

namespace platform {
namespace {

constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caught_signal = 0;

bool spawn_attributes_ready = false;
posix_spawnattr_t spawn_attributes;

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
  sigemptyset(&record.sa_mask);
  for (int other : INTERRUPT_SIGNALS) sigaddset(&record.sa_mask, other);
  // Calls the signal breaks into are restarted: console output and the wait for a child go on,
  // and the run acts at its next safe point.
  record.sa_flags = SA_RESTART;
  sys::sigaction(signal_number, &record, nullptr);
}

// A child gets SIGPIPE's default back unless codlgen itself was started with it ignored.
void prepare_child_attributes() {
  if (posix_spawnattr_init(&spawn_attributes) != 0) return;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (posix_spawnattr_setsigdefault(&spawn_attributes, &defaults) == 0 &&
      posix_spawnattr_setflags(&spawn_attributes, POSIX_SPAWN_SETSIGDEF) == 0)
    spawn_attributes_ready = true;
}

void ignore_broken_pipes() {
  if (ignored_at_start(SIGPIPE)) return;
  prepare_child_attributes();
  sys::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void record_host_interrupts() {
  ignore_broken_pipes();
  for (int signal_number : INTERRUPT_SIGNALS)
    if (!ignored_at_start(signal_number)) record_on(signal_number);
}

void end_process_by_signal(int signal_number) {
  sys::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sys::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  sys::raise(signal_number);
  sys::_exit(128 + signal_number);
}

int pending_interrupt() { return caught_signal; }

const posix_spawnattr_t* child_spawn_attributes() {
  return spawn_attributes_ready ? &spawn_attributes : nullptr;
}

}  // namespace platform
