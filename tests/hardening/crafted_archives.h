// The old archives that the hardening tests make by hand, one kind for each type of the archiver
// table: the type, its unpack program, the host tool that program's stand-in runs, and how an
// archive of it is crafted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "standins/archive_bytes.h"

namespace hardening {

struct ArchiveKind {
  std::string type;       // the archive type argument and extension
  std::string unpacker;   // the unpack program, named in a failure
  std::string host_tool;  // the host tool its stand-in runs
  std::string (*craft)(const std::vector<standin_tests::CraftedMember>&);
};

// Every type of the archiver table, in its order; a type without hand-made archives here is a
// test failure.
const std::vector<ArchiveKind>& archive_kinds();

// The kind of the type (in upper case); a test failure, and an empty kind, for none.
const ArchiveKind& archive_kind(std::string_view type);

}  // namespace hardening
