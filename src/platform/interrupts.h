// Interrupts from the user or the system (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on Windows the
// console's break and close events) and the broken-pipe signal.
//
// A signal handler only records what arrived. The run acts on it at points where that is safe:
// each caller of interrupt_point says by calling it that it holds nothing half done. The action
// given to catch_interrupts runs there, once; it is expected to end the process through
// end_by_interrupt, so that the exit handlers run as at any other end of the run.
#pragma once

namespace platform {

// Starts recording interrupts and ignores SIGPIPE, so that output into a closed pipe fails as a
// write instead of ending the process. A signal that was ignored when the program started
// (nohup, a background job) stays ignored, and children get every disposition the program was
// started with. Call it before any exit handler is registered: it registers the one that must
// run last.
void catch_interrupts(void (*act)());

// The interrupt recorded so far (its signal number), 0 when none arrived.
int pending_interrupt();

// Runs the action when an interrupt is pending and the action has not run yet.
void interrupt_point();

// Ends the process for the pending interrupt: the exit handlers run, then "Error: interrupted"
// goes to the error stream, then the process ends by the same signal (on Windows with the exit
// code of a program ended by Ctrl-C).
[[noreturn]] void end_by_interrupt();

}  // namespace platform
