// "codldiff make": builds the update package that leads from one edition to the next.
#pragma once

#include <string>
#include <vector>

namespace codldiff {

// Runs the sub-command on the words after "make"; returns the exit status: 0 when the package
// was made, 1 when it was refused or could not be made (OUT_DIR then as it was), 2 for a wrong
// command line.
int make_command(const std::vector<std::string>& words);

}  // namespace codldiff

// The entry that codldiff's dispatch table calls: args are the words after "make".
int run_make_command(int count, char* args[]);
