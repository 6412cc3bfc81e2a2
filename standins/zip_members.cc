// ZIP: the central directory, found through the end-of-central-directory record, or through the
// ZIP64 end record that its locator points to when the classic record's fields overflowed.
#include "archive_members.h"
#include "byte_reader.h"
#include "dos_paths.h"

namespace standins {
namespace {

// Records are told apart by these four-byte values, compared with 32-bit reads at the place where
// each record should begin.
constexpr uint32_t end_record_signature = 0x06054b50;
constexpr uint32_t zip64_locator_signature = 0x07064b50;
constexpr uint32_t zip64_end_signature = 0x06064b50;
constexpr uint32_t central_entry_signature = 0x02014b50;
constexpr uint16_t zip64_extra_id = 0x0001;
// Sizes of the fixed parts only: the end record's comment and an entry's name, extra field and
// comment come after them.
constexpr size_t end_record_size = 22, zip64_locator_size = 20, central_entry_size = 46;
constexpr size_t longest_comment = 0xffff;
constexpr unsigned unix_host = 3;
constexpr uint32_t dos_directory_attribute = 0x10;
constexpr uint16_t encrypted_flag = 0x0001;
constexpr uint16_t max16 = 0xffff;
constexpr uint32_t max32 = 0xffffffff;

// The fields are 64 bits wide so that the values of either end record fit. An archive whose ZIP64
// record is not read keeps disks at 1, which passes the one-disk check.
struct Directory {
  uint64_t disk, directory_disk, entries_here, entries, offset;
  uint64_t disks = 1;  // as the ZIP64 locator counts them
};

// Searches backwards from the last place where a record without a comment would fit, and takes the
// match nearest the end. In a 100-byte file the first place tried is 78 and the last is 0. A
// comment has at most 65535 bytes, so a tail of 65557 bytes is enough.
uint64_t find_end_record(ArchiveInput& input) {
  if (input.size() < end_record_size) fail("not a ZIP archive");
  uint64_t last = input.size() - end_record_size;
  uint64_t tail_start = last > longest_comment ? last - longest_comment : 0;
  std::string tail = input.bytes(tail_start, static_cast<size_t>(input.size() - tail_start));
  ByteReader reader(tail);
  for (uint64_t at = last - tail_start + 1; at-- > 0;) {
    if (reader.u32(static_cast<size_t>(at)) == end_record_signature) return tail_start + at;
  }
  fail("not a ZIP archive");
}

// A field at its maximum only hints at ZIP64: a classic archive may really hold 65535 entries.
bool overflowed(const Directory& d) {
  return d.disk == max16 || d.directory_disk == max16 || d.entries_here == max16 ||
         d.entries == max16 || d.offset == max32;
}

// The ZIP64 end record replaces the classic one when a locator stands right before it.
void read_zip64_end(ArchiveInput& input, uint64_t end, Directory& d) {
  // Without a locator the classic values stand, even those at their maximum.
  if (end < zip64_locator_size || input.u32(end - zip64_locator_size) != zip64_locator_signature) return;
  uint64_t locator = end - zip64_locator_size;
  if (input.u32(locator + 4) != 0) fail("unsupported archive (a ZIP archive on several disks)");
  uint64_t record = input.u64(locator + 8);
  d.disks = input.u32(locator + 16);
  if (input.u32(record) != zip64_end_signature) fail("damaged archive (a broken ZIP64 end record)");
  d.disk = input.u32(record + 16);
  d.directory_disk = input.u32(record + 20);
  d.entries_here = input.u64(record + 24);
  d.entries = input.u64(record + 32);
  d.offset = input.u64(record + 48);
}

Directory read_directory(ArchiveInput& input) {
  uint64_t end = find_end_record(input);
  Directory d{input.u16(end + 4), input.u16(end + 6), input.u16(end + 8), input.u16(end + 10),
              input.u32(end + 16)};
  if (overflowed(d)) read_zip64_end(input, end, d);
  // One disk is counted as 1 by most writers and as 0 by a few.
  if (d.disk != 0 || d.directory_disk != 0 || d.disks > 1 || d.entries_here != d.entries)
    fail("unsupported archive (a ZIP archive on several disks)");
  return d;
}

// A trailing slash decides before the host is asked. For a Unix host the upper 16 bits hold the
// mode: 0x81A40000 gives 0x81A4, octal 100644, a regular file.
MemberKind entry_kind(const std::string& name, unsigned host, uint32_t attributes) {
  if (!name.empty() && name.back() == '/') return MemberKind::directory;
  if (host == unix_host) return unix_mode_kind(attributes >> 16);
  return (attributes & dos_directory_attribute) ? MemberKind::directory : MemberKind::regular;
}

// Where the member's local header lies and on which disk, the overflowed fields taken from the
// ZIP64 extra field (which holds, in this order, only the fields that overflowed).
void check_placement(ByteReader& entry, const std::string& extra, const Directory& d) {
  uint64_t local_offset = entry.u32(42);
  uint64_t disk = entry.u16(34);
  if (entry.u32(24) == max32 || entry.u32(20) == max32 || local_offset == max32 || disk == max16) {
    ByteReader fields(extra);
    // Steps over other extra fields, each an id, a length and its data: one with 9 bytes of data
    // moves at on by 13.
    size_t at = 0;
    while (at + 4 <= extra.size() && fields.u16(at) != zip64_extra_id) at += 4 + size_t{fields.u16(at + 2)};
    if (at + 4 > extra.size()) fail("damaged archive (no ZIP64 extra field)");
    size_t end = at + 4 + fields.u16(at + 2);
    fields.require(at, end - at);
    size_t field = at + 4;
    // Takes the next 8 bytes, low half first, and never reads past this field into the one after
    // it.
    auto take8 = [&] {
      if (field + 8 > end) fail("damaged archive (a broken ZIP64 extra field)");
      field += 8;
      return fields.u32(field - 8) | uint64_t{fields.u32(field - 4)} << 32;
    };
    // The sizes are not used, but must be taken to reach the offset: with both overflowed, it
    // starts 16 bytes into the data.
    if (entry.u32(24) == max32) take8();
    if (entry.u32(20) == max32) take8();
    if (local_offset == max32) local_offset = take8();
    if (disk == max16) {
      if (field + 4 > end) fail("damaged archive (a broken ZIP64 extra field)");
      disk = fields.u32(field);
    }
  }
  if (disk != 0) fail("unsupported archive (a ZIP archive on several disks)");
  // Members lie before the directory, so a local header at or past its start is refused.
  if (local_offset >= d.offset) fail("damaged archive (a broken ZIP directory)");
}

}  // namespace

std::vector<Member> list_zip_members(ArchiveInput& input) {
  Directory d = read_directory(input);
  std::vector<Member> members;
  uint64_t at = d.offset;
  for (uint64_t i = 0; i < d.entries; ++i) {
    std::string fixed = input.bytes(at, central_entry_size);
    ByteReader entry(fixed);
    if (entry.u32(0) != central_entry_signature) fail("damaged archive (a broken ZIP directory)");
    uint16_t name_length = entry.u16(28), extra_length = entry.u16(30), comment_length = entry.u16(32);
    std::string name = input.bytes(at + central_entry_size, name_length);
    check_placement(entry, input.bytes(at + central_entry_size + name_length, extra_length), d);
    unsigned host = entry.u16(4) >> 8;
    members.push_back({name, entry_kind(name, host, entry.u32(38)),
                       (entry.u16(8) & encrypted_flag) != 0, last_component(name)});
    // An entry with a 9-byte name, 28 extra bytes and no comment puts the next one 83 bytes
    // further on.
    at += central_entry_size + name_length + extra_length + comment_length;
  }
  return members;
}

}  // namespace standins
