// The descriptions file: lines of "NAME description", one member each.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "make_refusals.h"

namespace codldiff {

// Descriptions by member name upper-cased, so that a name matches in any case.
using Descriptions = std::map<std::string, std::string>;

// Reads the file. Blank lines are skipped; a line's first word is the member name, the rest,
// without surrounding blanks, its description. Refuses a description that holds a control
// character and a second description of the same member.
Descriptions read_descriptions(const std::filesystem::path& file, Refusals& refusals);

// The key under which a member's description is kept.
std::string description_key(const std::string& name);

// The description cut to at most width bytes, never inside a UTF-8 character.
std::string cut_description(const std::string& description, size_t width);

}  // namespace codldiff
