#include "shared/archiver_table.h"

#include "platform/ascii_case.h"

ArchiverEntry archiver_table[ARCHIVER_COUNT] = {
    {"LZH", "LHA.EXE", "LHA.EXE", "e -a1", "a", {}, {}},
    {"ARJ", "ARJ.EXE", "ARJ.EXE", "e", "a -!@ -e", {}, {}},
    {"ZIP", "PKUNZIP.EXE", "PKZIP.EXE", "-e", "-a", {}, {}},
};

ArchiverEntry* rd_entry = nullptr;
ArchiverEntry* wr_entry = nullptr;

namespace {

// Equal up to and including the terminator, ASCII letters folded: a prefix does not match.
bool same_type(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (!same_ignoring_case(*a, *b)) return false;
    if (*a == '\0') return true;
  }
}

}  // namespace

int find_archive_type(const char* text) {
  for (int row = 0; row < ARCHIVER_COUNT; ++row)
    if (same_type(text, archiver_table[row].type)) return row;
  return -1;
}
