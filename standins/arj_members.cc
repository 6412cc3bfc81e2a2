// ARJ: a main header, then one header per member followed by its data, ended by an empty header.
// Each header is a basic header (its size, the fields, the name, the comment, a CRC) and a chain
// of extended headers.
#include "archive_members.h"
#include "byte_reader.h"
#include "dos_paths.h"

namespace standins {
namespace {

constexpr size_t largest_basic_header = 2600;
constexpr uint8_t garbled_flag = 0x01, volume_flag = 0x04;
constexpr uint8_t binary_file = 0, text_file = 1, main_header = 2, directory_entry = 3;
// The fields up to and including the position where the file name starts after its path.
constexpr uint8_t fields_with_name_position = 26;

struct Header {
  uint8_t flags;
  uint8_t type;
  uint32_t compressed;
  std::string name;
  size_t name_position;  // where arj's file name starts inside name
  uint64_t data_start;
};

[[noreturn]] void broken_header() { fail("damaged archive (a broken ARJ header)"); }

Header read_header(ArchiveInput& input, uint64_t pos, uint16_t size) {
  if (size > largest_basic_header) broken_header();
  std::string basic = input.bytes(pos + 4, size);
  ByteReader reader(basic);
  uint8_t first_size = reader.u8(0);
  if (first_size >= size) broken_header();
  Header header{reader.u8(4), reader.u8(6), reader.u32(12), reader.terminated_text(first_size), 0, 0};
  if (first_size + header.name.size() >= size) broken_header();
  if (first_size >= fields_with_name_position) header.name_position = reader.u16(24);
  if (header.name_position > header.name.size()) broken_header();
  // The basic header's CRC, then extended headers (each with a CRC) up to an empty one.
  uint64_t cursor = pos + 4 + size + 4;
  for (uint16_t extended = input.u16(cursor); extended != 0; extended = input.u16(cursor))
    cursor += 2 + uint64_t{extended} + 4;
  header.data_start = cursor + 2;
  return header;
}

MemberKind member_kind(const Header& header) {
  if (header.type == directory_entry) return MemberKind::directory;
  // A link or device comes as a "Unix special" type; the access mode word is arj's own encoding.
  if (header.type != binary_file && header.type != text_file) return MemberKind::other;
  return MemberKind::regular;
}

bool is_header_start(ArchiveInput& input, uint64_t pos) {
  return pos + 4 <= input.size() && input.u8(pos) == 0x60 && input.u8(pos + 1) == 0xea;
}

}  // namespace

std::vector<Member> list_arj_members(ArchiveInput& input) {
  if (!is_header_start(input, 0)) fail("not an ARJ archive");
  std::vector<Member> members;
  bool main_seen = false;
  uint64_t pos = 0;
  for (;;) {
    if (!is_header_start(input, pos)) fail("damaged archive (not an ARJ header)");
    uint16_t size = input.u16(pos + 2);
    if (size == 0) break;
    Header header = read_header(input, pos, size);
    if (!main_seen) {
      if (header.type != main_header) fail("damaged archive (no ARJ main header)");
      if (header.flags & volume_flag) fail("unsupported archive (an ARJ archive on several volumes)");
      main_seen = true;
      pos = header.data_start;
      continue;
    }
    input.require(header.data_start, header.compressed);
    pos = header.data_start + header.compressed;
    members.push_back({header.name, member_kind(header), (header.flags & garbled_flag) != 0,
                       header.name.substr(header.name_position)});
  }
  return members;
}

}  // namespace standins
