// The script of actions that a fake external program carries out, taken from its environment
// (the actions are listed in fake_programs.h).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The script for a program installed under name: FAKE_SCRIPT_<NAME>, else FAKE_SCRIPT, else none.
std::string fake_script_for(const std::string& name);

// Carries out the script with the program's argv; "signal N" calls end_by_signal(N), which ends
// the program as the host ends one killed by signal N.
void run_fake_script(const std::string& script, const std::vector<std::string>& argv,
                     void (*end_by_signal)(int));

}  // namespace testsupport
