// Standard output, the error stream and the devices "NUL" and "CON".
//
// Both standard streams are put in binary mode, so they write plain line feeds as on POSIX.
// Reopening standard output moves the C runtime's file descriptor 1 and the Win32 standard output
// handle together, since a child takes its standard output from the latter.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32/console_attachment.h"

namespace platform {

namespace {

bool on_null = false;
HANDLE original_stdout = INVALID_HANDLE_VALUE;  // a private copy, taken before the first reopen

void use_binary_console() {
  static bool done = false;
  if (done) return;
  done = true;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void keep_original_stdout() {
  static bool kept = false;
  if (kept) return;
  kept = true;
  HANDLE self = GetCurrentProcess();
  HANDLE current = GetStdHandle(STD_OUTPUT_HANDLE);
  if (current == nullptr || current == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(self, current, self, &original_stdout, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    original_stdout = INVALID_HANDLE_VALUE;
  }
}

HANDLE open_device(const char* name) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inheritable, OPEN_EXISTING, 0, nullptr);
}

// The console the process is attached to; without one, the standard output it started with.
HANDLE open_console() {
  HANDLE console = open_device("CONOUT$");
  if (console != INVALID_HANDLE_VALUE || original_stdout == INVALID_HANDLE_VALUE) return console;
  HANDLE self = GetCurrentProcess();
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(self, original_stdout, self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return INVALID_HANDLE_VALUE;
  }
  return copy;
}

// Makes handle the process's standard output; the handle is consumed.
bool move_stdout_to(HANDLE handle) {
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return false;
  }
  bool moved = _dup2(descriptor, 1) == 0;
  _close(descriptor);
  if (moved) SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
  return moved;
}

}  // namespace

bool has_console() {
  HANDLE console =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

void flush_out() { std::fflush(stdout); }

void print_out(const char* format, ...) {
  use_binary_console();
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
}

void print_err(const char* format, ...) {
  use_binary_console();
  flush_out();
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fflush(stderr);
}

void write_err(const char* text) {
  use_binary_console();
  flush_out();
  std::fputs(text, stderr);
  std::fflush(stderr);
}

bool reopen_stdout(const char* device) {
  bool to_null = std::strcmp(device, "NUL") == 0;
  if (!to_null && std::strcmp(device, "CON") != 0) return false;
  use_binary_console();
  keep_original_stdout();
  flush_out();
  HANDLE target = to_null ? open_device("NUL") : open_console();
  if (target == INVALID_HANDLE_VALUE || !move_stdout_to(target)) return false;
  on_null = to_null;
  return true;
}

bool stdout_on_null() { return on_null; }

// A Windows handle never takes the place of a standard handle that is missing, so there is
// nothing to fill.
void fill_closed_standard_streams() {}

}  // namespace platform
