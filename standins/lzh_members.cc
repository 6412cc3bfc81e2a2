// LZH: a chain of member headers, each followed by the member's data, ended by a zero byte or the
// end of the file. Levels 1, 2 and 3 carry extended headers (the file name, the directory name
// with 0xFF between components, the Unix mode); their size fields take 2 bytes at levels 1 and 2,
// 4 bytes at level 3.
#include "archive_members.h"
#include "byte_reader.h"
#include "dos_paths.h"

namespace standins {
namespace {

constexpr uint8_t ext_file_name = 0x01;
constexpr uint8_t ext_directory_name = 0x02;
constexpr uint8_t ext_unix_mode = 0x50;
// Level 2 headers written on OS-9/68k give a total size 2 bytes short of the header; the host
// tool reads 2 bytes more for them, and so does this reader.
constexpr uint8_t os9_68k = 'K';
// No real extended header comes near this; a larger one is taken as damage rather than fetched.
constexpr uint64_t largest_extended_header = 64 * 1024;

struct Header {
  std::string name;
  std::string directory;
  bool has_mode = false;
  unsigned mode = 0;
};

struct Chain {
  uint64_t end;    // where the chain ends
  uint64_t bytes;  // how many bytes it spans
};

uint64_t size_field(ArchiveInput& input, uint64_t offset, unsigned width) {
  return width == 2 ? input.u16(offset) : input.u32(offset);
}

// Reads the chain of extended headers at cursor whose first size is given; width is the size of
// every size field (each header is its type, its payload, and the size of the next).
Chain read_extended_headers(ArchiveInput& input, uint64_t cursor, uint64_t size, unsigned width,
                            Header& header) {
  Chain chain{cursor, 0};
  while (size != 0) {
    if (size < 1 + width || size > largest_extended_header)
      fail("damaged archive (a broken LZH extended header)");
    std::string bytes = input.bytes(chain.end, static_cast<size_t>(size));
    ByteReader reader(bytes);
    uint8_t type = reader.u8(0);
    std::string payload = bytes.substr(1, bytes.size() - 1 - width);
    if (type == ext_file_name) header.name = payload;
    if (type == ext_directory_name) header.directory = payload;
    if (type == ext_unix_mode && payload.size() >= 2) {
      header.has_mode = true;
      header.mode = reader.u16(1);
    }
    chain.bytes += size;
    chain.end += size;
    size = width == 2 ? reader.u16(bytes.size() - 2) : reader.u32(bytes.size() - 4);
  }
  return chain;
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

struct Placed {
  uint64_t data_start;
  uint64_t packed;  // the member's data after the header
};

// Levels 0 and 1: a header of at most 257 bytes, the name inside it; level 1 continues with
// extended headers that count as part of the packed size.
Placed read_short_header(ArchiveInput& input, uint64_t pos, uint8_t level, uint64_t packed,
                         Header& header) {
  uint64_t base_size = 2 + uint64_t{input.u8(pos)};
  input.require(pos, base_size);
  uint8_t name_length = input.u8(pos + 21);
  uint64_t fixed = level == 0 ? 22 : 27;  // level 1 adds the data's CRC, the OS and the next size
  if (fixed + name_length > base_size) fail("damaged archive (a broken LZH header)");
  header.name = input.bytes(pos + 22, name_length);
  Placed placed{pos + base_size, packed};
  if (level == 1) {
    Chain chain = read_extended_headers(input, placed.data_start, input.u16(placed.data_start - 2), 2, header);
    if (chain.bytes > packed) fail("damaged archive (a broken LZH header)");
    placed = {chain.end, packed - chain.bytes};
  }
  return placed;
}

// Levels 2 and 3: the header's total size comes first (level 2) or after the fixed fields
// (level 3), and the extended headers lie inside it.
Placed read_long_header(ArchiveInput& input, uint64_t pos, uint8_t level, uint64_t packed,
                        Header& header) {
  unsigned width = level == 2 ? 2 : 4;
  uint64_t total = level == 2 ? input.u16(pos) : input.u32(pos + 24);
  uint64_t chain_start = level == 2 ? pos + 26 : pos + 32;
  if (level == 2 && input.u8(pos + 23) == os9_68k) total += 2;
  if (pos + total < chain_start) fail("damaged archive (a broken LZH header)");
  Chain chain = read_extended_headers(input, chain_start, size_field(input, chain_start - width, width),
                                      width, header);
  if (chain.end > pos + total) fail("damaged archive (a broken LZH header)");
  return {pos + total, packed};
}

bool is_lzh_method(const std::string& method) {
  return method[0] == '-' && method[1] == 'l' && method[4] == '-';
}

}  // namespace

std::vector<Member> list_lzh_members(ArchiveInput& input) {
  std::vector<Member> members;
  uint64_t pos = 0;
  while (pos < input.size() && input.u8(pos) != 0) {
    if (pos + 21 > input.size() || !is_lzh_method(input.bytes(pos + 2, 5))) {
      if (pos == 0) fail("not an LZH archive");
      fail("damaged archive (not an LZH header)");
    }
    std::string method = input.bytes(pos + 2, 5);
    uint8_t level = input.u8(pos + 20);
    if (level == 3 && input.u16(pos) != 4) fail("damaged archive (a broken LZH header)");
    if (level > 3) fail("unsupported archive (LZH header level " + std::to_string(level) + ")");
    Header header;
    Placed placed = level <= 1 ? read_short_header(input, pos, level, input.u32(pos + 7), header)
                               : read_long_header(input, pos, level, input.u32(pos + 7), header);
    input.require(placed.data_start, placed.packed);
    pos = placed.data_start + placed.packed;

    MemberKind kind = method == "-lhd-"  ? MemberKind::directory
                      : header.has_mode ? unix_mode_kind(header.mode)
                                        : MemberKind::regular;
    std::string name = full_name(header);
    members.push_back({name, kind, false, last_component(name)});
  }
  return members;
}

}  // namespace standins
