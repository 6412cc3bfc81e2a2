#include "archive_members.h"

#include <fstream>
#include <iterator>

#include "failure.h"

namespace standins {

MemberKind unix_mode_kind(unsigned mode) {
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

std::vector<Member> list_members(ArchiveFormat format, const std::filesystem::path& archive) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) fail("cannot open " + archive.string());
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) fail("cannot read " + archive.string());
  switch (format) {
    case ArchiveFormat::lzh:
      return list_lzh_members(bytes);
    case ArchiveFormat::arj:
      return list_arj_members(bytes);
    case ArchiveFormat::zip:
      return list_zip_members(bytes);
  }
  fail("unknown archive format");
}

}  // namespace standins
