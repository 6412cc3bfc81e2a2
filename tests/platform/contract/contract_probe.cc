// A child program for the contract tests of the process end, built for every host:
//   contract_probe exit STATUS        ends through exit_process(STATUS)
//   contract_probe handlers STATUS    registers two exit handlers, each of which appends its name
//                                     to order.txt (and "(written)" when stream.txt has been
//                                     written by then), leaves stream.txt open with a line in
//                                     its buffer and ends through exit_process(STATUS)
//   contract_probe returns STATUS     the same, but ends by returning STATUS from main
//   contract_probe room               exits 0 when the registry takes 32 handlers and refuses the
//                                     33rd
//   contract_probe lock               locks the current directory; exits 0 when it holds the
//                                     lock, 1 when another process does, 2 when it cannot lock
//   contract_probe lock-in DIR        the same for DIR
//   contract_probe lock-then WORDS... locks the current directory, then runs the program WORDS
//                                     (a path and its arguments) and exits with its exit code,
//                                     or 50 when it did not get the lock, 51 when the child failed
//   contract_probe lock-and-vanish    locks the current directory and ends at once with exit code
//                                     3, without exit handlers
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/directory_lock.h"
#include "platform/platform.h"

namespace {

void note(const char* name) {
  bool stream_written = false;
  if (FILE* stream = std::fopen("stream.txt", "rb")) {
    stream_written = std::fgetc(stream) != EOF;
    std::fclose(stream);
  }
  if (FILE* order = std::fopen("order.txt", "ab")) {
    std::fprintf(order, "%s%s ", name, stream_written ? "(written)" : "");
    std::fclose(order);
  }
}
void first_handler() { note("first"); }
void second_handler() { note("second"); }
void nothing() {}

int handler_room() {
  for (int i = 0; i < 32; ++i) {
    if (platform::register_exit_handler(nothing) != 0) return 10;
  }
  return platform::register_exit_handler(nothing) != 0 ? 0 : 11;
}

void register_handlers_over_a_buffered_stream() {
  platform::Stream* stream = platform::open_stream("stream.txt", "w");
  if (stream == nullptr || !platform::write_text(stream, "kept in the buffer\n")) std::exit(20);
  if (platform::register_exit_handler(first_handler) != 0) std::exit(21);
  if (platform::register_exit_handler(second_handler) != 0) std::exit(22);
}

int lock_code(platform::DirectoryLock lock) {
  switch (lock) {
    case platform::DirectoryLock::held: return 0;
    case platform::DirectoryLock::taken: return 1;
    case platform::DirectoryLock::unavailable: break;
  }
  return 2;
}

int lock_then_run(char* words[]) {
  if (platform::lock_current_directory() != platform::DirectoryLock::held) return 50;
  platform::ChildOutcome outcome = platform::run_program(words[0], words);
  return outcome.kind == platform::ChildOutcome::exited ? outcome.code : 51;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "lock") == 0) return lock_code(platform::lock_current_directory());
  if (argc == 3 && std::strcmp(argv[1], "lock-in") == 0)
    return platform::change_directory(argv[2]) ? lock_code(platform::lock_current_directory()) : 60;
  if (argc >= 3 && std::strcmp(argv[1], "lock-then") == 0) return lock_then_run(argv + 2);
  if (argc == 2 && std::strcmp(argv[1], "lock-and-vanish") == 0) {
    if (platform::lock_current_directory() != platform::DirectoryLock::held) return 50;
    std::_Exit(3);
  }
  if (argc == 3 && std::strcmp(argv[1], "exit") == 0) platform::exit_process(std::atoi(argv[2]));
  if (argc == 3 && std::strcmp(argv[1], "handlers") == 0) {
    register_handlers_over_a_buffered_stream();
    platform::exit_process(std::atoi(argv[2]));
  }
  if (argc == 3 && std::strcmp(argv[1], "returns") == 0) {
    register_handlers_over_a_buffered_stream();
    return std::atoi(argv[2]);
  }
  if (argc == 2 && std::strcmp(argv[1], "room") == 0) return handler_room();
  std::fprintf(stderr, "contract_probe: unknown use\n");
  return 99;
}
