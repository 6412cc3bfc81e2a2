// Which archive members a stand-in unpacks: unencrypted regular files whose stored names stay
// inside the directory they are unpacked into, whose last components are DOS file names, all
// different once case is ignored, and which the host tool writes under those last components;
// and at least one of them.
#pragma once

#include <string>
#include <vector>

#include "archive_members.h"

namespace standins {

// Why the member cannot be unpacked ("is encrypted"), or "" when it can.
std::string member_problem(const Member& member);

// A Failure when the archive (named as its user named it) holds no members, else naming the first
// member that cannot be unpacked, else the two members that come first among those whose last
// components are equal once case is ignored. Sorts, so its cost grows with n log n, not with the
// square of the members.
void check_members(const std::vector<Member>& members, const std::string& archive_name);

// The name with ASCII letters folded to one case (platform/ascii_case.h): two names unpack to the
// same file when their folded forms are equal.
std::string folded_name(const std::string& name);

}  // namespace standins
