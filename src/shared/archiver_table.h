// The archive types and their programs.
#pragma once

#include "platform/bounded_text.h"

// Each path slot holds at most 78 characters and the terminator.
constexpr size_t PROGRAM_PATH_SLOT_SIZE = 79;

struct ArchiverEntry {
  const char* type;  // also the extension of archives of this type
  const char* unpack_program;
  const char* pack_program;
  const char* unpack_options;  // one argument, ahead of the archive's path
  const char* pack_options;
  FixedText<PROGRAM_PATH_SLOT_SIZE> unpack_path;  // located during the entry stage
  FixedText<PROGRAM_PATH_SLOT_SIZE> pack_path;
};

constexpr int ARCHIVER_COUNT = 3;

extern ArchiverEntry archiver_table[ARCHIVER_COUNT];

// The rows chosen by the first two arguments; both may be the same row.
extern ArchiverEntry* rd_entry;
extern ArchiverEntry* wr_entry;

// The index of the first row whose type equals text with ASCII letters folded; -1 for none.
int find_archive_type(const char* text);
