/*
 * Loads a trace of system calls into a vector and looks calls up in it. Both searches share one
 * rule, the operation's exact name and the end of the path, and give a call's number, which
 * describe_call turns back into text.
 */
#include "support/call_trace.h"

#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

// The length check must come first: for a path shorter than path_end, the subtraction would wrap
// round.
bool matches(const TracedCall& call, const std::string& op, const std::string& path_end) {
  return call.op == op && call.path.size() >= path_end.size() &&
         call.path.compare(call.path.size() - path_end.size(), path_end.size(), path_end) == 0;
}

}  // namespace

std::vector<TracedCall> read_call_trace(const std::filesystem::path& file) {
  std::vector<TracedCall> calls;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TracedCall call;
    fields >> call.number >> call.op;
    // The path takes the rest of the line, blanks included: "7 open /tmp/a b" gives the path
    // "/tmp/a b".
    std::getline(fields >> std::ws, call.path);
    calls.push_back(call);
  }
  return calls;
}

long first_call(const std::vector<TracedCall>& calls, const std::string& op, const std::string& path_end) {
  for (const TracedCall& call : calls)
    if (matches(call, op, path_end)) return call.number;
  return 0;
}

long last_call(const std::vector<TracedCall>& calls, const std::string& op, const std::string& path_end) {
  long found = 0;
  for (const TracedCall& call : calls)
    if (matches(call, op, path_end)) found = call.number;
  return found;
}

std::string describe_call(const std::vector<TracedCall>& calls, long n) {
  for (const TracedCall& call : calls)
    if (call.number == n) return std::to_string(n) + " " + call.op + " " + call.path;
  return std::to_string(n) + " (not in the trace)";
}

}  // namespace testsupport
