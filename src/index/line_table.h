// An index file held as fixed line slots.
#pragma once

#include <cstdint>

constexpr int MAX_INDEX_SLOTS = 512;
constexpr int INDEX_SLOT_SIZE = 80;

struct LineTable {
  char slots[MAX_INDEX_SLOTS][INDEX_SLOT_SIZE];
  // One more than the number of usable lines: slots 0 to slot_count - 2 are usable.
  int16_t slot_count;
};

// The last usable slot; below the first one (-1) when the table has no usable line. The loading
// counts one read more than there are lines, so the slot at slot_count - 1 is never used.
constexpr int last_usable_slot(const LineTable& table) { return table.slot_count - 2; }

extern LineTable ndx_lines;
extern LineTable old_lines;
extern LineTable new_lines;
