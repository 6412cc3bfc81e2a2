#include "shared/fatal_error.h"

#include <cstdio>

#include "shared/exit_handlers.h"
#include "shared/scratch_buffer.h"

namespace {

// The message of open_or_die has a buffer of its own, so that the name it reports may itself lie
// in scratch_buffer.
constexpr size_t OPEN_OR_DIE_BUFFER_SIZE = 80;

FixedText<OPEN_OR_DIE_BUFFER_SIZE> open_or_die_buffer;

// Formats into the buffer; a result too long for it is cut short, never written past its end.
void compose(TextBuffer& buffer, const char* format, const char* argument) {
  std::snprintf(buffer.data(), buffer.size(), format, argument);
}

}  // namespace

void fatal_error(const char* message) {
  platform::print_err("Error: %s\n", message);
  normal_exit(-1);
}

void fatal_error_with(const char* format, const char* argument) {
  compose(scratch_buffer, format, argument);
  fatal_error(scratch_buffer.c_str());
}

platform::Stream* open_or_die(const char* name, const char* mode) {
  platform::Stream* stream = platform::open_stream(name, mode);
  if (stream == nullptr) {
    compose(open_or_die_buffer, "Can't open file %s", name);
    fatal_error(open_or_die_buffer.c_str());
  }
  return stream;
}
