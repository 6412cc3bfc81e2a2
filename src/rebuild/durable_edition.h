// What a complete run leaves as the only copy of the new edition, made durable before the kept
// deltas (the last copy of the update package) are dropped.
#pragma once

// Flushes to the disk the new archive, every member rebuilt from a delta, and the starting
// directory's entries for them; the starting directory is current. False when any flush fails.
bool flush_new_edition(const char* new_archive);
