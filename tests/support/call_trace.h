// The trace of the system calls that a test build of codlgen writes (CODLGEN_CALL_TRACE): one
// line per call of the platform layer's system-call table, "N NAME PATH", PATH "-" for a call
// on a descriptor.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct TracedCall {
  long number = 0;
  std::string op;
  std::string path;
};

std::vector<TracedCall> read_call_trace(const std::filesystem::path& file);

// The number of the first (last) call of op whose path ends with path_end; 0 when there is none.
long first_call(const std::vector<TracedCall>& calls, const std::string& op, const std::string& path_end);
long last_call(const std::vector<TracedCall>& calls, const std::string& op, const std::string& path_end);

// "N NAME PATH" of the call numbered n, for messages.
std::string describe_call(const std::vector<TracedCall>& calls, long n);

}  // namespace testsupport
