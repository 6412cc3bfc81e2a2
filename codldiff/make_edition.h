// One edition of the collection: the files of a directory, checked as members.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "make_refusals.h"

namespace codldiff {

struct Member {
  std::string name;  // as the directory spells it
  std::filesystem::path path;
};

struct Edition {
  std::string label;            // "old edition" or "new edition", for messages
  std::vector<Member> members;  // in name order, case ignored
};

// Reads the members of dir. Refuses what a DOS archive member cannot be: an entry that is not a
// regular file, a name that is not a plain 8.3 name, two names that differ only in case.
Edition read_edition(const std::filesystem::path& dir, const std::string& label,
                     Refusals& refusals);

// The member of that name, case ignored; null when there is none.
const Member* find_member(const Edition& edition, const std::string& name);

}  // namespace codldiff
