// The command line of "codldiff make".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "usage.h"

namespace codldiff {

struct MakeOptions {
  std::filesystem::path old_dir;
  std::filesystem::path new_dir;
  std::filesystem::path out_dir;
  std::string old_tag;
  std::string new_tag;
  std::optional<std::filesystem::path> describe_file;
};

// Parses the words after "make"; the options may stand anywhere among the three directories.
// On a wrong command line returns nothing and says why in error.
std::optional<MakeOptions> parse_make_options(const std::vector<std::string>& words,
                                              std::string& error);

}  // namespace codldiff
