// A helper program for the tests of the Win32 platform layer. Its first argument picks what it
// does:
//   echo FILE WORD...   writes each WORD as it arrived, as "[WORD]" and a line feed, to FILE
//   say TEXT            writes TEXT and a line feed to standard output
//   exit CODE           ends with the exit code CODE (a C number, all 32 bits)
//   devices PROBE       writes to standard output before, while and after it is on "NUL", and
//                       runs PROBE (this program) with "say" at each step
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

int echo(int argc, char* argv[]) {
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 2;
  for (int i = 3; i < argc; ++i) std::fprintf(out, "[%s]\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 2;
}

void run_say(const char* probe, const char* text) {
  const char* const argv[] = {"platform_probe.exe", "say", text, nullptr};
  platform::run_program(probe, argv);
}

int devices(const char* probe) {
  platform::print_out("parent before\n");
  run_say(probe, "child before");
  if (!platform::reopen_stdout("NUL") || !platform::stdout_on_null()) return 3;
  platform::print_out("parent on NUL\n");
  run_say(probe, "child on NUL");
  platform::print_err("error while on NUL\n");
  if (!platform::reopen_stdout("CON") || platform::stdout_on_null()) return 4;
  platform::print_out("parent after\n");
  run_say(probe, "child after");
  platform::flush_out();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 3 && std::strcmp(argv[1], "echo") == 0) return echo(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "say") == 0) {
    platform::print_out("%s\n", argv[2]);
    platform::flush_out();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0) {
    ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 0)));
  }
  if (argc == 3 && std::strcmp(argv[1], "devices") == 0) return devices(argv[2]);
  std::fprintf(stderr, "platform_probe: unknown use\n");
  return 99;
}
