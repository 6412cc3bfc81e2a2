// Which archive members a stand-in unpacks: regular files whose stored names stay inside the
// directory they are unpacked into and whose last components are all different, case ignored.
#pragma once

#include <string>
#include <vector>

#include "archive_members.h"

namespace standins {

// Why the member cannot be unpacked, or "" when it can.
std::string member_problem(const Member& member);

// A Failure naming the first member that cannot be unpacked, or the first two members whose last
// components are equal once case is ignored.
void check_members(const std::vector<Member>& members);

}  // namespace standins
