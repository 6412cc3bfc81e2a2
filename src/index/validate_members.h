#pragma once

// Digests every member listed in codlings.old (in WORK_DIR) and codlings.new (in the starting
// directory) against its index line; returns only when all pass.
void validate_members();
