/*
 * Sends a listing to the reader for its format and maps Unix file types to member kinds; the path
 * overload opens the file and hands it on as an input.
 */
#include "archive_members.h"

#include "failure.h"

namespace standins {

MemberKind unix_mode_kind(unsigned mode) {
  // The mask drops the permission bits, so 0100644 becomes 0100000, a regular file.
  switch (mode & 0170000u) {
    case 0:
    case 0100000u:
      return MemberKind::regular;
    case 0040000u:
      return MemberKind::directory;
    case 0120000u:
      return MemberKind::link;
    default:
      return MemberKind::other;
  }
}

std::vector<Member> list_members(ArchiveFormat format, ArchiveInput& input) {
  switch (format) {
    case ArchiveFormat::lzh:
      return list_lzh_members(input);
    case ArchiveFormat::arj:
      return list_arj_members(input);
    case ArchiveFormat::zip:
      return list_zip_members(input);
  }
  fail("unknown archive format");
}

std::vector<Member> list_members(ArchiveFormat format, const std::filesystem::path& archive) {
  ArchiveInput input = ArchiveInput::of_file(archive);
  return list_members(format, input);
}

}  // namespace standins
