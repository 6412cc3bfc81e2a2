/*
 * Turns a terminating signal into an orderly end: the handler stops the registered tool and other
 * descendants, removes the registered directories, then lets the same signal kill the process.
 * Handler and ordinary code share the directory table and the tool's pid without a lock, so
 * callers change them only while InterruptsHeld blocks the signals. handle_interrupts_for_life has
 * to run first, because it also records the parent that check_result_still_wanted compares
 * against.
 */
#include "interrupt_handling.h"

#include <limits.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "descendants.h"
#include "failure.h"
#include "tree_removal.h"

namespace standins {
namespace {

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct DirectoryToRemove {
  bool used;
  char path[PATH_MAX];
};

// A stand-in holds one private directory at a time; the others are room to spare.
DirectoryToRemove to_remove[4];
// The handler skips 0, since kill(0, ...) would signal the whole process group.
volatile sig_atomic_t running_tool = 0;
pid_t parent_at_start = 0;

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : interrupt_signals) sigaddset(&set, signal_number);
  return set;
}

// Ends the process as the signal ends it by default; a core dump would land in the directory the
// stand-in works in, which must be left as it was.
[[noreturn]] void end_by(int signal_number) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal_number, &plain, nullptr);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  // The signal is blocked while its own handler runs; unless unblocked, raise would merely leave
  // it pending.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

extern "C" void end_for_interrupt(int signal_number) {
  pid_t tool = running_tool;
  // Processes go before directories, so that none is still writing into a tree being removed.
  if (tool > 0) kill(tool, SIGKILL);
  end_every_descendant();
  for (DirectoryToRemove& dir : to_remove)
    if (dir.used) remove_tree(dir.path);
  end_by(signal_number);
}

bool ignored(int signal_number) {
  struct sigaction current {};
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void handle_interrupts_for_life() {
  parent_at_start = getppid();
  struct sigaction handler {};
  handler.sa_handler = end_for_interrupt;
  // Blocking all four keeps a second interrupt from cutting the cleanup short.
  handler.sa_mask = interrupt_set();
  handler.sa_flags = 0;
  bool termination_handled = false;
  for (int signal_number : interrupt_signals) {
    if (ignored(signal_number)) continue;
    sigaction(signal_number, &handler, nullptr);
    termination_handled = termination_handled || signal_number == SIGTERM;
  }
  int asked = 0;
  // If SIGTERM was ignored at start, the parent-death signal stays as set, since SIGTERM would
  // then end nothing.
  if (termination_handled && prctl(PR_GET_PDEATHSIG, &asked, 0, 0, 0) == 0 && asked != 0)
    prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
}

// Saving the previous mask lets holds nest: an inner one's end leaves the outer one's signals
// blocked.
InterruptsHeld::InterruptsHeld() noexcept {
  sigset_t held = interrupt_set();
  sigprocmask(SIG_BLOCK, &held, &before_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

bool InterruptsHeld::pending() const noexcept {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) return false;
  for (int signal_number : interrupt_signals)
    if (sigismember(&waiting, signal_number) == 1) return true;
  return false;
}

bool remove_at_interrupt(const char* path) noexcept {
  if (std::strlen(path) >= PATH_MAX) return false;
  for (DirectoryToRemove& dir : to_remove) {
    if (dir.used) continue;
    std::strcpy(dir.path, path);
    dir.used = true;
    return true;
  }
  return false;
}

void forget_at_interrupt(const char* path) noexcept {
  for (DirectoryToRemove& dir : to_remove)
    if (dir.used && std::strcmp(dir.path, path) == 0) dir.used = false;
}

void set_running_tool(pid_t tool) noexcept { running_tool = tool; }

void reset_interrupts_in_child(const sigset_t& mask) noexcept {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  for (int signal_number : interrupt_signals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == end_for_interrupt)
      sigaction(signal_number, &plain, nullptr);
  }
  // Unblocking comes last: a signal delivered earlier would run the handler in the child and
  // remove the parent's directories.
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void check_result_still_wanted(const InterruptsHeld& held) {
  if (held.pending()) fail("interrupted");
  // An orphan gets a new parent, so a changed getppid means the starter has ended.
  if (parent_at_start != 0 && getppid() != parent_at_start)
    fail("the program that started it has ended; its result is not delivered");
}

}  // namespace standins
