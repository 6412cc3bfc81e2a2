/*
 * Keeps the archiver rows; enter_run turns the index from find_archive_type into a row pointer and
 * then fills that row's path slots.
 */
#include "shared/archiver_table.h"

#include "platform/ascii_case.h"

ArchiverEntry archiver_table[ARCHIVER_COUNT] = {
    {"LZH", "LHA.EXE", "LHA.EXE", "e -a1", "a", {}, {}},
    {"ARJ", "ARJ.EXE", "ARJ.EXE", "e", "a -!@ -e", {}, {}},
    {"ZIP", "PKUNZIP.EXE", "PKZIP.EXE", "-e", "-a", {}, {}},
};

// Null until enter_run selects the row.
ArchiverEntry* rd_entry = nullptr;
ArchiverEntry* wr_entry = nullptr;

int find_archive_type(const char* text) {
  for (int row = 0; row < ARCHIVER_COUNT; ++row)
    if (equal_ignoring_case(text, archiver_table[row].type)) return row;
  return -1;
}
