// LZH: a chain of member headers of level 0, 1 or 2, each followed by the member's data, ended
// by a zero byte or the end of the file. Levels 1 and 2 carry extended headers: the file name,
// the directory name (0xFF between components) and the Unix mode.
#include "archive_members.h"
#include "byte_reader.h"

namespace standins {
namespace {

constexpr uint8_t ext_file_name = 0x01;
constexpr uint8_t ext_directory_name = 0x02;
constexpr uint8_t ext_unix_mode = 0x50;

struct Header {
  std::string name;
  std::string directory;
  bool has_mode = false;
  unsigned mode = 0;
};

// Reads the chain of extended headers that starts at cursor with the given first size; returns
// where the chain ends and adds the bytes it spans to total.
size_t read_extended_headers(const ByteReader& reader, size_t cursor, uint16_t size,
                             Header& header, size_t& total) {
  while (size != 0) {
    if (size < 3) fail("damaged archive (a broken LZH extended header)");
    reader.require(cursor, size);
    uint8_t type = reader.u8(cursor);
    std::string payload = reader.text(cursor + 1, size - 3u);
    if (type == ext_file_name) header.name = payload;
    if (type == ext_directory_name) header.directory = payload;
    if (type == ext_unix_mode && payload.size() >= 2) {
      header.has_mode = true;
      header.mode = reader.u16(cursor + 1);
    }
    total += size;
    uint16_t next = reader.u16(cursor + size - 2);
    cursor += size;
    size = next;
  }
  return cursor;
}

std::string full_name(const Header& header) {
  std::string name = header.directory;
  if (!name.empty() && name.back() != '\xff' && name.back() != '/' && name.back() != '\\')
    name += '/';
  name += header.name;
  for (char& c : name)
    if (c == '\xff') c = '/';
  return name;
}

}  // namespace

std::vector<Member> list_lzh_members(const std::string& bytes) {
  ByteReader reader(bytes);
  std::vector<Member> members;
  size_t pos = 0;
  while (pos < reader.size() && reader.u8(pos) != 0) {
    std::string method = reader.text(pos + 2, 5);
    if (method[0] != '-' || method[1] != 'l' || method[4] != '-')
      fail("damaged archive (not an LZH header)");
    uint8_t level = reader.u8(pos + 20);
    size_t packed = reader.u32(pos + 7);
    Header header;
    size_t data_start = 0;
    if (level == 0 || level == 1) {
      size_t base_size = 2 + size_t{reader.u8(pos)};
      reader.require(pos, base_size);
      uint8_t name_length = reader.u8(pos + 21);
      if (22 + size_t{name_length} > base_size) fail("damaged archive (a broken LZH header)");
      header.name = reader.text(pos + 22, name_length);
      data_start = pos + base_size;
      if (level == 1) {
        size_t extended = 0;
        data_start = read_extended_headers(reader, data_start, reader.u16(data_start - 2),
                                           header, extended);
        if (extended > packed) fail("damaged archive (a broken LZH header)");
        packed -= extended;
      }
    } else if (level == 2) {
      size_t total = reader.u16(pos);
      size_t extended = 0;
      size_t end = read_extended_headers(reader, pos + 26, reader.u16(pos + 24), header, extended);
      data_start = pos + total;
      if (end > data_start) fail("damaged archive (a broken LZH header)");
    } else {
      fail("unsupported archive (LZH header level " + std::to_string(level) + ")");
    }
    reader.require(data_start, packed);
    pos = data_start + packed;

    MemberKind kind = method == "-lhd-"     ? MemberKind::directory
                      : header.has_mode     ? unix_mode_kind(header.mode)
                                            : MemberKind::regular;
    members.push_back({full_name(header), kind});
  }
  return members;
}

}  // namespace standins
