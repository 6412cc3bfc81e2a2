// Starting a child program with CreateProcess, without a shell, and waiting for it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/platform.h"
#include "platform/win32/command_line.h"
#include "platform/win32/console_attachment.h"
#include "platform/win32/host_path-win32.h"

namespace platform {

namespace {

// CreateProcess takes at most 32,767 characters and the terminator.
constexpr size_t COMMAND_LINE_SIZE = 32768;
char command_line[COMMAND_LINE_SIZE];

// The C runtime's numbers for the signals that stand closest to each exception.
constexpr int SIGNAL_INTERRUPT = 2;
constexpr int SIGNAL_ILLEGAL_INSTRUCTION = 4;
constexpr int SIGNAL_FLOATING_POINT = 8;
constexpr int SIGNAL_SEGMENT_VIOLATION = 11;
constexpr int SIGNAL_ABORT = 22;

struct ExceptionSignal {
  DWORD exception;
  int signal;
};

constexpr ExceptionSignal exception_signals[] = {
    {0xC000013A, SIGNAL_INTERRUPT},            // the console's break key
    {0xC000001D, SIGNAL_ILLEGAL_INSTRUCTION},  // illegal instruction
    {0xC0000096, SIGNAL_ILLEGAL_INSTRUCTION},  // privileged instruction
    {0xC0000005, SIGNAL_SEGMENT_VIOLATION},    // access violation
    {0xC00000FD, SIGNAL_SEGMENT_VIOLATION},    // stack overflow
    {0xC0000094, SIGNAL_FLOATING_POINT},       // integer division by zero
    {0xC000008E, SIGNAL_FLOATING_POINT},       // floating-point division by zero
};

// A process that an unhandled exception ended leaves the exception's status, whose two top bits
// are set, as its exit code: that is the Windows form of an abnormal end.
bool is_abnormal_end(DWORD exit_code) { return (exit_code & 0xC0000000) == 0xC0000000; }

int signal_of(DWORD exit_code) {
  for (const ExceptionSignal& entry : exception_signals) {
    if (entry.exception == exit_code) return entry.signal;
  }
  return SIGNAL_ABORT;
}

ChildOutcome outcome_of(DWORD exit_code) {
  if (is_abnormal_end(exit_code)) return {ChildOutcome::signalled, signal_of(exit_code)};
  // A status wider than 8 bits must not pass for success by losing its high bits.
  int code = exit_code <= 0xFF ? static_cast<int>(exit_code) : 0xFF;
  return {ChildOutcome::exited, code};
}

// The standard handles go to the child only when they may be inherited.
void make_inheritable(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
}

STARTUPINFOA startup_with_standard_handles() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  make_inheritable(startup.hStdInput);
  make_inheritable(startup.hStdOutput);
  make_inheritable(startup.hStdError);
  return startup;
}

// CreateProcess hands a batch file to cmd.exe by itself; a child never runs through a shell.
bool is_batch_file(const char* path) {
  size_t length = std::strlen(path);
  if (length < 4) return false;
  const char* extension = path + length - 4;
  return equal_ignoring_case(extension, ".BAT") || equal_ignoring_case(extension, ".CMD");
}

bool is_missing_file_error(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME;
}

}  // namespace

ChildOutcome run_program(const char* path, const char* const argv[]) {
  flush_out();
  std::fflush(stderr);
  HostPath host;
  if (!to_host_path(path, host) || !is_program_file(path)) return {ChildOutcome::not_found, 0};
  if (is_batch_file(host.text) || !build_command_line(argv, command_line, sizeof command_line)) {
    return {ChildOutcome::exec_refused, 0};
  }
  STARTUPINFOA startup = startup_with_standard_handles();
  PROCESS_INFORMATION child{};
  // Without a console of its own (the counterpart of no controlling terminal), Windows would give
  // a console child a new console, and a window with it; the child shares the standard handles
  // instead, and no console.
  DWORD flags = has_console() ? 0 : DETACHED_PROCESS;
  // The program file is named exactly: CreateProcess searches nothing and adds no extension.
  if (!CreateProcessA(host.text, command_line, nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &startup, &child)) {
    DWORD error = GetLastError();
    return {is_missing_file_error(error) ? ChildOutcome::not_found : ChildOutcome::exec_refused, 0};
  }
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD exit_code = 1;
  BOOL known = GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hProcess);
  if (!known) return {ChildOutcome::signalled, SIGNAL_ABORT};
  return outcome_of(exit_code);
}

}  // namespace platform
