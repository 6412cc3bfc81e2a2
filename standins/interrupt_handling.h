// A stand-in's interrupts (SIGINT, SIGTERM, SIGHUP, SIGQUIT), handled for its whole life. The
// handler ends the running host tool and every process the tool left, removes the stand-in's
// private directories, and ends the stand-in by the same signal (without a core dump), so that
// its parent sees how it ended. It never returns to what the stand-in was doing, so nothing waits
// on after an interrupt. The stand-in holds interrupts back for the few steps that must not be
// cut in two: making or removing a private directory, starting the tool, putting its result in
// place.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace standins {

// Installs the handlers (a signal that was ignored at start stays ignored) and notes the process
// that started the stand-in. Where that process had the kernel end the stand-in with it
// (PR_SET_PDEATHSIG, as codlgen does), SIGTERM takes the place of its signal, so that the
// stand-in cleans up before it ends.
void handle_interrupts_for_life();

// While it lives, interrupts wait.
class InterruptsHeld {
 public:
  InterruptsHeld() noexcept;
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  // True when an interrupt arrived and waits.
  bool pending() const noexcept;
  // The signal mask in force before.
  const sigset_t& mask_before() const { return before_; }

 private:
  sigset_t before_;
};

// Registers a private directory to be removed at an interrupt, or forgets it again; both with
// interrupts held. False when every place is taken.
bool remove_at_interrupt(const char* path) noexcept;
void forget_at_interrupt(const char* path) noexcept;

// The host tool that runs, killed at an interrupt; 0 when none runs. Set with interrupts held.
void set_running_tool(pid_t tool) noexcept;

// For a child between fork and exec: every interrupt that has this module's handler gets the
// default disposition back (the others kept what the stand-in started with), then the signal
// mask becomes mask. System calls only.
void reset_interrupts_in_child(const sigset_t& mask) noexcept;

// With interrupts held, just before the stand-in puts its result in place: a Failure when an
// interrupt waits, or when the program that started the stand-in has ended (nobody would take
// the result, and nothing may change after it has gone).
void check_result_still_wanted(const InterruptsHeld& held);

}  // namespace standins
