// ZIP: the central directory, found through the end-of-central-directory record.
#include "archive_members.h"
#include "byte_reader.h"

namespace standins {
namespace {

constexpr uint32_t end_record_signature = 0x06054b50;
constexpr uint32_t central_entry_signature = 0x02014b50;
constexpr size_t end_record_size = 22;
constexpr size_t longest_comment = 0xffff;
constexpr unsigned unix_host = 3;
constexpr uint32_t dos_directory_attribute = 0x10;

size_t find_end_record(const ByteReader& reader) {
  if (reader.size() < end_record_size) fail("damaged archive (no ZIP directory)");
  size_t last = reader.size() - end_record_size;
  for (size_t back = 0; back <= longest_comment && back <= last; ++back) {
    if (reader.u32(last - back) == end_record_signature) return last - back;
  }
  fail("damaged archive (no ZIP directory)");
}

MemberKind entry_kind(const std::string& name, unsigned host, uint32_t attributes) {
  if (!name.empty() && name.back() == '/') return MemberKind::directory;
  if (host == unix_host) return unix_mode_kind(attributes >> 16);
  return (attributes & dos_directory_attribute) ? MemberKind::directory : MemberKind::regular;
}

}  // namespace

std::vector<Member> list_zip_members(const std::string& bytes) {
  ByteReader reader(bytes);
  size_t end = find_end_record(reader);
  if (reader.u16(end + 4) != 0 || reader.u16(end + 6) != 0)
    fail("unsupported archive (a ZIP archive on several disks)");
  uint16_t count = reader.u16(end + 10);
  uint32_t offset = reader.u32(end + 16);
  if (count == 0xffff || offset == 0xffffffff) fail("unsupported archive (ZIP64)");

  std::vector<Member> members;
  size_t entry = offset;
  for (unsigned i = 0; i < count; ++i) {
    if (reader.u32(entry) != central_entry_signature)
      fail("damaged archive (a broken ZIP directory)");
    unsigned host = reader.u16(entry + 4) >> 8;
    uint16_t name_length = reader.u16(entry + 28);
    uint16_t extra_length = reader.u16(entry + 30);
    uint16_t comment_length = reader.u16(entry + 32);
    uint32_t attributes = reader.u32(entry + 38);
    std::string name = reader.text(entry + 46, name_length);
    members.push_back({name, entry_kind(name, host, attributes)});
    entry += 46 + size_t{name_length} + extra_length + comment_length;
  }
  return members;
}

}  // namespace standins
