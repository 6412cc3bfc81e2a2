// Nothing a host tool starts outlives it. A process the tool starts may leave its parent (a
// session of its own, a double fork), and would then belong to init, beyond the stand-in's
// reach. A stand-in that is the reaper of its descendants' orphans (PR_SET_CHILD_SUBREAPER)
// gets every such process as a child of its own instead, so ending each child until none is left
// ends every descendant. System calls only, so that the interrupt handler can do it too.
#pragma once

namespace standins {

// Makes the calling process the reaper of its descendants' orphans; false when the kernel
// refused (before Linux 3.4).
bool become_reaper() noexcept;

// Ends (SIGKILL) and reaps every child of the calling process, and so every descendant, until none
// is left; children that ended already are reaped. The children are found in /proc. False when
// some are still there after about five seconds: a process that may not be ended, or one the
// kernel does not let go.
bool end_every_descendant() noexcept;

}  // namespace standins
