// LZH: a chain of member headers, each followed by the member's data, ended by a zero byte or the
// end of the file. Levels 1, 2 and 3 carry extended headers (the file name, the directory name
// with 0xFF between components, the Unix mode, the header's CRC); their size fields take 2 bytes
// at levels 1 and 2, 4 bytes at level 3.
//
// The archive is read as lhasa reads it, so that the members checked are the members it unpacks:
// - the first header is the first place within the file's first 64 KiB (and 7 bytes) where a
//   method's name stands, whatever lies before it (the program of a self-extracting archive);
//   nothing after it is sought again;
// - a header whose check value is wrong ends lhasa's reading without a word: here it is damage;
// - a stored name ends at its first zero byte (some archivers keep a comment behind it);
// - what lhasa writes when it leaves directories out: a name in the header itself loses its
//   directory part ("/" or "\"); a name in a file-name extended header is written whole, as one
//   file, with "/" turned into "_".
#include "archive_members.h"
#include "byte_reader.h"
#include "checksums.h"
#include "dos_paths.h"

namespace standins {
namespace {

constexpr uint8_t ext_header_crc = 0x00;
constexpr uint8_t ext_file_name = 0x01;
constexpr uint8_t ext_directory_name = 0x02;
constexpr uint8_t ext_unix_mode = 0x50;
// Level 2 headers written on OS-9/68k give a total size 2 bytes short of the header; the host
// tool reads 2 bytes more for them, and so does this reader.
constexpr uint8_t os9_68k = 'K';
// No real extended header comes near this; a larger one is taken as damage rather than fetched.
constexpr uint64_t largest_extended_header = 64 * 1024;
// The last offset at which lhasa looks for the first header.
constexpr uint64_t last_first_header = 64 * 1024 + 7;
constexpr size_t method_offset = 2, method_length = 5;

struct Header {
  std::string name;          // as stored, up to its first zero byte
  std::string written_name;  // as lhasa writes it without directories
  std::string directory;     // components separated by "/"
  bool has_mode = false;
  unsigned mode = 0;
  uint64_t crc_at = 0;  // where the header's CRC lies, if it has one
  bool has_crc = false;
  uint16_t crc = 0;
};

std::string up_to_zero_byte(const std::string& text) { return text.substr(0, text.find('\0')); }

void take_base_name(Header& header, const std::string& stored) {
  header.name = up_to_zero_byte(stored);
  header.written_name = last_component(header.name);
}

void take_extended_name(Header& header, const std::string& stored) {
  header.name = up_to_zero_byte(stored);
  header.written_name = header.name;
  for (char& c : header.written_name)
    if (c == '/') c = '_';
}

void take_directory(Header& header, const std::string& stored) {
  header.directory = up_to_zero_byte(stored);
  for (char& c : header.directory)
    if (c == '\xff') c = '/';
}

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
    if (type == ext_file_name) take_extended_name(header, payload);
    if (type == ext_directory_name) take_directory(header, payload);
    if (type == ext_unix_mode && payload.size() >= 2) {
      header.has_mode = true;
      header.mode = reader.u16(1);
    }
    if (type == ext_header_crc && payload.size() >= 2 && !header.has_crc) {
      header.has_crc = true;
      header.crc_at = chain.end + 1;
      header.crc = reader.u16(1);
    }
    chain.bytes += size;
    chain.end += size;
    size = width == 2 ? reader.u16(bytes.size() - 2) : reader.u32(bytes.size() - 4);
  }
  return chain;
}

std::string full_name(const Header& header) {
  std::string name = header.directory;
  if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
  return name + header.name;
}

[[noreturn]] void wrong_check_value() { fail("damaged archive (an LZH header with a wrong check value)"); }

// A header's CRC covers the bytes from start to end, the CRC itself taken as zero.
void check_crc(ArchiveInput& input, uint64_t start, uint64_t end, const Header& header) {
  if (!header.has_crc) return;
  std::string bytes = input.bytes(start, static_cast<size_t>(end - start));
  bytes[header.crc_at - start] = bytes[header.crc_at - start + 1] = '\0';
  if (crc16(bytes) != header.crc) wrong_check_value();
}

struct Placed {
  uint64_t data_start;
  uint64_t packed;  // the member's data after the header
};

// Levels 0 and 1: a header of at most 257 bytes, the name inside it, its byte sum in its second
// byte; level 1 continues with extended headers that count as part of the packed size.
Placed read_short_header(ArchiveInput& input, uint64_t pos, uint8_t level, uint64_t packed,
                         Header& header) {
  uint64_t base_size = 2 + uint64_t{input.u8(pos)};
  input.require(pos, base_size);
  if (byte_sum(input.bytes(pos + 2, static_cast<size_t>(base_size - 2))) != input.u8(pos + 1)) wrong_check_value();
  uint8_t name_length = input.u8(pos + 21);
  uint64_t fixed = level == 0 ? 22 : 27;  // level 1 adds the data's CRC, the OS and the next size
  if (fixed + name_length > base_size) fail("damaged archive (a broken LZH header)");
  take_base_name(header, input.bytes(pos + 22, name_length));
  Placed placed{pos + base_size, packed};
  if (level == 1) {
    Chain chain = read_extended_headers(input, placed.data_start, input.u16(placed.data_start - 2), 2, header);
    if (chain.bytes > packed) fail("damaged archive (a broken LZH header)");
    check_crc(input, pos, chain.end, header);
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
  check_crc(input, pos, pos + total, header);
  return {pos + total, packed};
}

bool is_lzh_method(const std::string& method) {
  return method[0] == '-' && method[1] == 'l' && method[4] == '-';
}

// The method names lhasa looks for when it seeks the first header: LHarc's and LHA's, LArc's,
// and PMarc's but "-pms-" (which marks PMarc's self-extractors).
bool is_sought_method(std::string_view method) {
  if (method[0] != '-' || method[4] != '-') return false;
  std::string_view family = method.substr(1, 2);
  char kind = method[3];
  return family == "lh" || (family == "lz" && (kind == '4' || kind == '5' || kind == 's')) ||
         (family == "pm" && kind != 's');
}

constexpr uint64_t no_header = ~uint64_t{0};

uint64_t first_header(ArchiveInput& input) {
  uint64_t searched = std::min<uint64_t>(input.size(), last_first_header + method_offset + method_length);
  std::string start = input.bytes(0, static_cast<size_t>(searched));
  for (uint64_t pos = 0; pos + method_offset + method_length <= searched; ++pos) {
    if (is_sought_method(std::string_view(start).substr(pos + method_offset, method_length))) return pos;
  }
  return no_header;
}

// An archive with no member: an empty file, or its end mark alone.
bool holds_nothing(ArchiveInput& input) { return input.size() == 0 || (input.size() == 1 && input.u8(0) == 0); }

}  // namespace

std::vector<Member> list_lzh_members(ArchiveInput& input) {
  std::vector<Member> members;
  uint64_t pos = first_header(input);
  if (pos == no_header) {
    if (holds_nothing(input)) return members;
    fail("not an LZH archive");
  }
  if (input.bytes(pos + 1 + method_offset, 2) == "pm") fail("not an LZH archive");
  while (pos < input.size() && input.u8(pos) != 0) {
    if (pos + 21 > input.size() || !is_lzh_method(input.bytes(pos + method_offset, method_length)))
      fail("damaged archive (not an LZH header)");
    std::string method = input.bytes(pos + method_offset, method_length);
    uint8_t level = input.u8(pos + 20);
    if (level == 3 && input.u16(pos) != 4) fail("damaged archive (a broken LZH header)");
    if (level > 3) fail("unsupported archive (LZH header level " + std::to_string(level) + ")");
    Header header;
    Placed placed = level <= 1 ? read_short_header(input, pos, level, input.u32(pos + 7), header)
                               : read_long_header(input, pos, level, input.u32(pos + 7), header);
    input.require(placed.data_start, placed.packed);
    pos = placed.data_start + placed.packed;

    // lhasa makes a symbolic link of a "-lhd-" entry with a link's mode.
    MemberKind kind = header.has_mode ? unix_mode_kind(header.mode) : MemberKind::regular;
    if (method == "-lhd-" && kind != MemberKind::link) kind = MemberKind::directory;
    members.push_back({full_name(header), kind, false, header.written_name});
  }
  return members;
}

}  // namespace standins
