// Interrupts on Windows: Ctrl-C and Ctrl-Break reach the C runtime's SIGINT and SIGBREAK, a
// termination request its SIGTERM; closing the console window, logging off and shutting down
// arrive as console events on a thread of their own. Each is only recorded; the run acts at its
// safe points (interrupts.cc). Broken pipes end no Windows process, so nothing is needed for them.
#include "platform/interrupts.h"

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/host_interrupts.h"

namespace platform {
namespace {

// How long a closing console waits for the run to clean up before Windows ends it anyway.
constexpr DWORD CLOSE_GRACE_MS = 4000;

constexpr int RUNTIME_SIGNALS[] = {SIGINT, SIGTERM, SIGBREAK};

volatile LONG caught_signal = 0;

void record(int signal_number) { InterlockedCompareExchange(&caught_signal, signal_number, 0); }

extern "C" void record_runtime_signal(int signal_number) {
  // The runtime resets the handler before it calls it.
  std::signal(signal_number, record_runtime_signal);
  record(signal_number == SIGBREAK ? SIGINT : signal_number);
}

// Ctrl-C and Ctrl-Break are left to the runtime's handler, which comes after this one.
BOOL WINAPI record_console_close(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return FALSE;
  record(SIGTERM);
  // Returning ends the process; the main thread ends it sooner once it is cleaned up.
  Sleep(CLOSE_GRACE_MS);
  return TRUE;
}

}  // namespace

void record_host_interrupts() {
  for (int signal_number : RUNTIME_SIGNALS) {
    // A signal ignored when the program started stays ignored.
    if (std::signal(signal_number, record_runtime_signal) == SIG_IGN) std::signal(signal_number, SIG_IGN);
  }
  SetConsoleCtrlHandler(record_console_close, TRUE);
}

// What a console program ended by Ctrl-C reports to its parent, whichever interrupt it was.
void end_process_by_signal(int) { ExitProcess(CONTROL_C_EXIT); }

int pending_interrupt() { return static_cast<int>(caught_signal); }

}  // namespace platform
