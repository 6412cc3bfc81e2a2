// How a stand-in reports that it cannot do its work: one message, printed by run_standin.
#pragma once

#include <string>

namespace standins {

struct Failure {
  std::string message;
};

[[noreturn]] inline void fail(std::string message) { throw Failure{std::move(message)}; }

}  // namespace standins
