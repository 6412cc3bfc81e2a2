// The rules for the names an update package may carry: member names and edition tags, as the
// rebuild on DOS will use them.
#pragma once

#include <string>
#include <string_view>

#include "shared/fixed_names.h"
#include "shared/path_buffer.h"
#include "index/index_line.h"

namespace codldiff {

// The names in ASCII order with case ignored; 0 when they name the same DOS file.
int compare_names_ignoring_case(std::string_view a, std::string_view b);

// codlings.ndx, codlings.old or codlings.new, in any case.
bool is_index_file_name(std::string_view name);

// A name that the rebuild itself uses in the directory where the package is unpacked, in any case.
bool is_rebuild_file_name(std::string_view name);

// Empty when codlgen takes the tag; otherwise why it does not.
std::string tag_problem(std::string_view tag);

// The longest tag for which ".\CODL<tag>.ZIP" still fits codlgen's path buffer of 79 characters,
// with a type of three letters, as every type of the archiver table has. It holds for both tags:
// the old archive, looked for in ".", has a path of the same length.
constexpr size_t LONGEST_TAG = (PATH_BUFFER_SIZE - 1) - (sizeof ".\\" - 1) -
                               (sizeof ARCHIVE_NAME_PREFIX - 1) - (sizeof ".ZIP" - 1);

}  // namespace codldiff
