// The members of an archive as its headers store them, read by the stand-ins themselves, so that
// a name is seen exactly as stored (the host tools clean names up when they list or unpack, and
// would hide a "../x" that must be refused).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "archive_input.h"

namespace standins {

enum class ArchiveFormat { lzh, arj, zip };

enum class MemberKind { regular, directory, link, other };

struct Member {
  std::string name;     // as stored, separators and all
  MemberKind kind;
  bool encrypted = false;
  // The name the host tool writes when it unpacks without directories. For ARJ it is the stored
  // name from the header's file-name position on; for the others the stored name's last component.
  std::string written_name;
};

// Every member in stored order; a Failure when the file cannot be read or is no archive of the
// format (or a form of it that is not supported: a ZIP or ARJ archive on several disks).
std::vector<Member> list_members(ArchiveFormat format, const std::filesystem::path& archive);

// The three readers. Each fetches only headers, never member data.
std::vector<Member> list_lzh_members(ArchiveInput& input);
std::vector<Member> list_arj_members(ArchiveInput& input);
std::vector<Member> list_zip_members(ArchiveInput& input);
std::vector<Member> list_members(ArchiveFormat format, ArchiveInput& input);

// The kind that a Unix mode word gives; unix_mode_kind(0) is regular (no type recorded).
MemberKind unix_mode_kind(unsigned mode);

}  // namespace standins
