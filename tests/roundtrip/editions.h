// The pairs of editions that the round trip takes codlgen through.
#pragma once

#include <map>
#include <string>

namespace roundtrip {

// File name to content, as stored.
using Members = std::map<std::string, std::string>;

struct Edition {
  std::string old_tag, new_tag;
  Members old_members, new_members;
  std::string descriptions;     // the --describe file of codldiff make; empty: none
  bool built_in_digests = false;  // the installed codlgen expects this package's digests
  std::string kept_mixed_case;  // a kept member as the old archive spells it; empty: none
  std::string respelled;        // a member of the same bytes that the new edition spells anew
};

// The sample collection of examples/, whose package digests are the build's defaults.
Edition sample_edition();

// A small edition made for the corners: a changed member of more than 64 KiB of every byte
// value, a kept member spelled in mixed case in the old edition and in upper case in the new,
// 8.3 names of the full 12 characters, an empty member, added and removed members.
Edition corner_edition();

}  // namespace roundtrip
