// ARJ: a main header, then one header per member followed by its data, ended by an empty header.
// Each header is a basic header (its size, the fields, the name, the comment, a CRC) and a chain
// of extended headers (each with a CRC).
//
// The archive is read as arj reads it, so that the members checked are the members it unpacks:
// - the main header is the first header mark within the file's first 16 MiB whose size is
//   possible and whose CRC is right, whatever lies before it (the program of a self-extracting
//   archive) and whatever type of header it is;
// - where arj writes a member when it leaves directories out depends on the system the archive
//   was made on: from the name's file-name position on, except for Unix and NeXT, whose names it
//   writes from after their last "/".
#include <algorithm>

#include "archive_members.h"
#include "byte_reader.h"
#include "checksums.h"
#include "dos_paths.h"

namespace standins {
namespace {

constexpr size_t largest_basic_header = 2600;
constexpr uint64_t last_main_header = 16 * 1024 * 1024 - 1;
constexpr uint8_t header_mark[] = {0x60, 0xea};
constexpr uint8_t garbled_flag = 0x01, volume_flag = 0x04;
// In a member's header: the member goes on from the previous volume.
constexpr uint8_t continued_flag = 0x08;
constexpr uint8_t unix_host = 2, next_host = 8;
constexpr uint8_t binary_file = 0, text_file = 1, main_header = 2, directory_entry = 3;
// The fields up to and including the position where the file name starts after its path.
constexpr uint8_t fields_with_name_position = 26;

struct Header {
  uint8_t host;
  uint8_t flags;
  uint8_t type;
  uint32_t compressed;
  std::string name;
  size_t name_position;  // where the file name starts inside name, for the systems that keep it
  uint64_t data_start;
};

[[noreturn]] void broken_header() { fail("damaged archive (a broken ARJ header)"); }
[[noreturn]] void wrong_check_value() { fail("damaged archive (an ARJ header with a wrong check value)"); }

// The size bytes at offset, and the CRC behind them, agree.
bool crc_holds(ArchiveInput& input, uint64_t offset, uint64_t size) {
  return crc32(input.bytes(offset, static_cast<size_t>(size))) == input.u32(offset + size);
}

Header read_header(ArchiveInput& input, uint64_t pos, uint16_t size) {
  if (size > largest_basic_header) broken_header();
  std::string basic = input.bytes(pos + 4, size);
  if (!crc_holds(input, pos + 4, size)) wrong_check_value();
  ByteReader reader(basic);
  uint8_t first_size = reader.u8(0);
  if (first_size >= size) broken_header();
  Header header{reader.u8(3), reader.u8(4), reader.u8(6), reader.u32(12), reader.terminated_text(first_size), 0, 0};
  if (first_size + header.name.size() >= size) broken_header();
  if (first_size >= fields_with_name_position) header.name_position = reader.u16(24);
  if (header.name_position > header.name.size()) broken_header();
  // The basic header's CRC, then extended headers (each with a CRC) up to an empty one.
  uint64_t cursor = pos + 4 + size + 4;
  for (uint16_t extended = input.u16(cursor); extended != 0; extended = input.u16(cursor)) {
    if (!crc_holds(input, cursor + 2, extended)) wrong_check_value();
    cursor += 2 + uint64_t{extended} + 4;
  }
  header.data_start = cursor + 2;
  return header;
}

// The name arj writes when it leaves directories out.
std::string written_name(const Header& header) {
  if (header.host == unix_host || header.host == next_host) {
    size_t separator = header.name.rfind('/');
    return separator == std::string::npos ? header.name : header.name.substr(separator + 1);
  }
  return header.name.substr(header.name_position);
}

MemberKind member_kind(const Header& header) {
  if (header.type == directory_entry) return MemberKind::directory;
  // A link or device comes as a "Unix special" type; the access mode word is arj's own encoding.
  if (header.type != binary_file && header.type != text_file) return MemberKind::other;
  return MemberKind::regular;
}

bool is_header_start(ArchiveInput& input, uint64_t pos) {
  return pos + 4 <= input.size() && input.u8(pos) == header_mark[0] && input.u8(pos + 1) == header_mark[1];
}

// Whether a header as arj takes it for the main header starts at pos.
bool is_possible_header(ArchiveInput& input, uint64_t pos) {
  if (pos + 4 > input.size()) return false;
  uint16_t size = input.u16(pos + 2);
  if (size == 0 || size > largest_basic_header || pos + 4 + size + 4 > input.size()) return false;
  return crc_holds(input, pos + 4, size);
}

uint64_t find_main_header(ArchiveInput& input) {
  // Half the input's window: the headers tried in a step are then read from the window as well.
  constexpr size_t step = 32 * 1024;
  uint64_t end = std::min(input.size(), last_main_header + 1);
  for (uint64_t start = 0; start < end; start += step) {
    // One byte more than the step, so that a mark across two steps is seen.
    std::string chunk = input.bytes(start, static_cast<size_t>(std::min<uint64_t>(step + 1, input.size() - start)));
    for (size_t at = chunk.find(static_cast<char>(header_mark[0])); at < step && start + at < end;
         at = chunk.find(static_cast<char>(header_mark[0]), at + 1)) {
      if (at + 1 < chunk.size() && static_cast<uint8_t>(chunk[at + 1]) == header_mark[1] &&
          is_possible_header(input, start + at))
        return start + at;
    }
  }
  fail("not an ARJ archive");
}

}  // namespace

std::vector<Member> list_arj_members(ArchiveInput& input) {
  std::vector<Member> members;
  bool main_seen = false;
  uint64_t pos = find_main_header(input);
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
    if (header.flags & (volume_flag | continued_flag))
      fail("unsupported archive (an ARJ archive on several volumes)");
    input.require(header.data_start, header.compressed);
    pos = header.data_start + header.compressed;
    members.push_back({header.name, member_kind(header), (header.flags & garbled_flag) != 0, written_name(header)});
  }
  return members;
}

}  // namespace standins
