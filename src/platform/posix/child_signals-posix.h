// What starting and waiting for a child needs of the interrupts: a child starts with the signal
// dispositions that codlgen was started with (codlgen ignores SIGPIPE itself, and an ignored
// disposition would survive exec), and the wait for it can hold the interrupts back.
#pragma once

#include <signal.h>

namespace platform {

// The signals a child gets back with their default action before it runs its program.
const sigset_t& child_default_signals();

// The signals that interrupt the run (empty until interrupts are recorded).
const sigset_t& interrupt_signals();

}  // namespace platform
