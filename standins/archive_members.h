// The members of an archive as its headers store them, read by the stand-ins themselves, so that
// a name is seen exactly as stored (the host tools clean names up when they list or unpack, and
// would hide a "../x" that must be refused).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace standins {

enum class ArchiveFormat { lzh, arj, zip };

enum class MemberKind { regular, directory, link, other };

struct Member {
  std::string name;  // as stored, separators and all
  MemberKind kind;
};

// Every member in stored order; a Failure when the file cannot be read or is no archive of the
// format (or a form of it that is not supported: LZH level 3, ZIP64, a multi-volume ARJ).
std::vector<Member> list_members(ArchiveFormat format, const std::filesystem::path& archive);

// The three readers, on the archive's bytes.
std::vector<Member> list_lzh_members(const std::string& bytes);
std::vector<Member> list_arj_members(const std::string& bytes);
std::vector<Member> list_zip_members(const std::string& bytes);

// The kind that a Unix mode word gives; unix_mode_kind(0) is regular (no type recorded).
MemberKind unix_mode_kind(unsigned mode);

}  // namespace standins
