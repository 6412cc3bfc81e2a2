// What every fuzz target shares: a process end that returns to the target instead of ending the
// process, digest settings the target chooses per input, and a private working directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "index/digest_settings.h"

namespace fuzzing {

// Thrown from platform::exit_process in the fuzz programs (through its exit hook): the run
// "ended" with this status.
struct RunEnded {
  int status;
};

// The settings that digest_settings() hands out; a target sets them before each call.
extern DigestSettings current_settings;

// Makes the permutation with the given index (0 to 40319) in the order of the Lehmer code.
void set_permutation(uint32_t index);

// Changes into a fresh directory of this process under $TMPDIR (or /tmp), once.
void enter_private_dir();

// Writes bytes, as stored, to a file in the current directory.
void write_whole_file(const char* name, const uint8_t* data, size_t size);

// Reports a broken invariant with the input's size and stops the fuzzer (a finding).
[[noreturn]] void finding(const std::string& what);

}  // namespace fuzzing
