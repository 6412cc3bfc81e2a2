#pragma once

// Digests every member listed in codlings.old (in WORK_DIR) and codlings.new (in the starting
// directory) against its index line; returns only when all pass.
void validate_members();

// Whether digest (null for a file that has none) is the one that the member line records in its
// digest column. Nothing of the line is read past its terminator.
bool recorded_digest_matches(const char* line, const char* digest);
