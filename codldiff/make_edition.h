// One edition of the collection: the files of a directory, checked as members.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "make_refusals.h"

namespace codldiff {

// A member's file as it was when the edition was read: the same file, of the same size, last
// changed at the same time.
struct FileState {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
};

struct Member {
  std::string name;  // as the directory spells it
  std::filesystem::path path;
  FileState state;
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

// Empty when the file of every member still is as it was when the edition was read; otherwise
// "LABEL: NAME changed while it was read" for the first one that is not: what the package would
// say of it may not hold for the bytes it ships.
std::string changed_member(const Edition& edition);

}  // namespace codldiff
