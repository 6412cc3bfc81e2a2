/*
 * Joins each row of the archiver table with a host tool and a crafting function, looked up by the
 * row's type, into one list that is built on first use and then shared. Lookups by type walk that
 * list. A type with no match records a non-fatal failure, and the code carries on.
 */
#include "crafted_archives.h"

#include <gtest/gtest.h>

#include <map>

#include "support/archiver_rows.h"

namespace hardening {
namespace {

struct HandMade {
  std::string host_tool;
  std::string (*craft)(const std::vector<standin_tests::CraftedMember>&);
};

// What a type needs beyond its row of the archiver table.
const std::map<std::string, HandMade>& hand_made() {
  static const std::map<std::string, HandMade> kinds = {
      {"LZH", {"lhasa", standin_tests::lzh_bytes}},
      {"ARJ", {"arj", standin_tests::arj_bytes}},
      {"ZIP", {"unzip", standin_tests::zip_bytes}},
  };
  return kinds;
}

std::vector<ArchiveKind> make_archive_kinds() {
  std::vector<ArchiveKind> kinds;
  for (const testsupport::ArchiverRow& row : testsupport::archiver_rows()) {
    auto made = hand_made().find(row.type);
    // Such a row is left out of the list, so archive_kind later fails for its type as well.
    if (made == hand_made().end())
      ADD_FAILURE() << "no hand-made archives of the type " << row.type << " in crafted_archives.cc";
    else
      kinds.push_back({row.type, row.unpack_program, made->second.host_tool, made->second.craft});
  }
  return kinds;
}

}  // namespace

// Made once main runs, after the archiver table itself.
const std::vector<ArchiveKind>& archive_kinds() {
  static const std::vector<ArchiveKind> kinds = make_archive_kinds();
  return kinds;
}

const ArchiveKind& archive_kind(std::string_view type) {
  for (const ArchiveKind& kind : archive_kinds())
    if (kind.type == type) return kind;
  ADD_FAILURE() << "no archive kind " << type;
  // Static because a reference to it is returned; its craft yields an empty string, so a caller
  // that goes on never calls a null pointer.
  static const ArchiveKind none{"", "", "",
                                [](const std::vector<standin_tests::CraftedMember>&) { return std::string(); }};
  return none;
}

}  // namespace hardening
