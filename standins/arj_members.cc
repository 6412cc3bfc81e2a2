// ARJ: a main header, then one header per member followed by its data, ended by an empty header.
// Each header is a basic header (its size, the fields, the name, the comment, a CRC) and a chain
// of extended headers.
#include "archive_members.h"
#include "byte_reader.h"

namespace standins {
namespace {

constexpr size_t largest_basic_header = 2600;
constexpr uint8_t volume_flag = 0x04;
constexpr uint8_t binary_file = 0, text_file = 1, main_header = 2, directory_entry = 3;

struct Header {
  uint8_t flags;
  uint8_t type;
  uint32_t compressed;
  std::string name;
  size_t data_start;
};

Header read_header(const ByteReader& reader, size_t pos, uint16_t size) {
  if (size > largest_basic_header) fail("damaged archive (a broken ARJ header)");
  size_t basic = pos + 4;
  reader.require(basic, size + size_t{4});
  uint8_t first_size = reader.u8(basic);
  if (first_size >= size) fail("damaged archive (a broken ARJ header)");
  Header header{reader.u8(basic + 4), reader.u8(basic + 6), reader.u32(basic + 12),
                reader.terminated_text(basic + first_size), 0};
  if (first_size + header.name.size() >= size) fail("damaged archive (a broken ARJ header)");
  size_t cursor = basic + size + 4;
  for (uint16_t extended = reader.u16(cursor); extended != 0; extended = reader.u16(cursor))
    cursor += 2 + size_t{extended} + 4;
  header.data_start = cursor + 2;
  return header;
}

MemberKind member_kind(const Header& header) {
  if (header.type == directory_entry) return MemberKind::directory;
  // A link or device comes as a "Unix special" type; the access mode word is arj's own encoding.
  if (header.type != binary_file && header.type != text_file) return MemberKind::other;
  return MemberKind::regular;
}

}  // namespace

std::vector<Member> list_arj_members(const std::string& bytes) {
  ByteReader reader(bytes);
  std::vector<Member> members;
  bool main_seen = false;
  size_t pos = 0;
  for (;;) {
    if (reader.u8(pos) != 0x60 || reader.u8(pos + 1) != 0xea)
      fail("damaged archive (not an ARJ header)");
    uint16_t size = reader.u16(pos + 2);
    if (size == 0) break;
    Header header = read_header(reader, pos, size);
    if (!main_seen) {
      if (header.type != main_header) fail("damaged archive (no ARJ main header)");
      if (header.flags & volume_flag) fail("unsupported archive (an ARJ archive on several volumes)");
      main_seen = true;
      pos = header.data_start;
      continue;
    }
    reader.require(header.data_start, header.compressed);
    pos = header.data_start + header.compressed;
    members.push_back({header.name, member_kind(header)});
  }
  return members;
}

}  // namespace standins
