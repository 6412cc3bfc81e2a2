/*
 * Walks the words once, storing option values and collecting the rest as directories, then checks
 * that nothing required is missing. The first problem found sets error and ends the parse. Only
 * the form of the command line is judged here; directories and tags are passed on unchecked.
 */
#include "make_options.h"

namespace codldiff {
namespace {

// Takes the value of the option at words[i]; false when it is missing or given twice.
bool take_value(const std::vector<std::string>& words, size_t& i, std::optional<std::string>& value,
                std::string& error) {
  // An optional that already holds a value, even an empty one, marks a repeated option.
  if (value) {
    error = words[i] + " given twice";
    return false;
  }
  if (i + 1 >= words.size()) {
    error = words[i] + " needs a value";
    return false;
  }
  // Moves the caller's index onto the value, so its loop goes on behind it. The value may begin
  // with a dash: "--old-tag -x" gives the tag "-x".
  value = words[++i];
  return true;
}

}  // namespace

std::optional<MakeOptions> parse_make_options(const std::vector<std::string>& words,
                                              std::string& error) {
  std::optional<std::string> old_tag, new_tag, describe;
  std::vector<std::string> directories;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    bool taken = true;
    if (word == "--old-tag")
      taken = take_value(words, i, old_tag, error);
    else if (word == "--new-tag")
      taken = take_value(words, i, new_tag, error);
    else if (word == "--describe")
      taken = take_value(words, i, describe, error);
    else if (word.size() > 1 && word[0] == '-') {
      // A lone "-" does not get here; it counts as a directory.
      error = "unknown option " + word;
      taken = false;
    } else {
      directories.push_back(word);
    }
    if (!taken) return std::nullopt;
  }
  if (directories.size() != 3) {
    error = "three directories are needed: OLD_DIR NEW_DIR OUT_DIR";
    return std::nullopt;
  }
  if (!old_tag || !new_tag) {
    // When both tags are missing, the old one is reported.
    error = !old_tag ? "--old-tag is missing" : "--new-tag is missing";
    return std::nullopt;
  }
  // The directories are told apart by their order alone, wherever options stood between them.
  MakeOptions options{directories[0], directories[1], directories[2], *old_tag, *new_tag, {}};
  if (describe) options.describe_file = *describe;
  return options;
}

}  // namespace codldiff
