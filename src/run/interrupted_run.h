// The end of a run that an interrupt stopped: as a failure ends, with every exit handler, then
// the interrupt's own line and signal.
#pragma once

// Starts recording interrupts for the run; called first, before any exit handler exists.
void catch_interrupts_of_run();
