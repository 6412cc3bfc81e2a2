// Matching a file name against a DOS wildcard pattern.
#pragma once

namespace platform {

// True when name matches pattern without regard to ASCII case: "*" stands for any run of
// characters, "?" for any one character, and "*.*" for every name, with or without a point.
bool matches_dos_wildcard(const char* name, const char* pattern);

}  // namespace platform
