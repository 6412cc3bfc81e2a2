// What the portable interrupt core needs of a host: how interrupts are recorded, and how a process
// ends so that its parent sees it ended by one.
#pragma once

namespace platform {

// Starts recording the host's interrupts (each handler only records), leaving ignored those the
// program was started with ignored; on POSIX also ignores SIGPIPE for the program itself.
void record_host_interrupts();

// Ends the process as the host ends a program stopped by that signal.
[[noreturn]] void end_process_by_signal(int signal_number);

}  // namespace platform
