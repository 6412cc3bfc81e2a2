#include "header_shapes.h"

#include <algorithm>
#include <cstdint>

#include "archive_bytes.h"
#include "failure.h"
#include "member_checks.h"

namespace standin_tests {
namespace {

using standins::ArchiveFormat;

// Low byte first, and whatever lies above 16 bits is dropped. The dropping matters to lzh_level2,
// where a negative adjustment is added in unsigned arithmetic and still comes out as the smaller
// 16-bit total.
void put16(std::string& out, uint64_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}
// Low half first, so a ZIP signature written as a number comes out in file order: 0x02014b50
// becomes the bytes "PK\x01\x02", which a case in zip_shapes searches for.
void put32(std::string& out, uint64_t value) {
  put16(out, value & 0xffff);
  put16(out, (value >> 16) & 0xffff);
}
void put64(std::string& out, uint64_t value) {
  put32(out, value & 0xffffffffu);
  put32(out, value >> 32);
}

// Begins the outcomes of archives that can be read but whose members are turned down; the
// "damaged", "unsupported" and "not an" outcomes stand without it. As a namespace-scope string it
// must be constructed before a table is first built, so the tables are not to be asked for from
// another file's static initialisers.
const std::string refused = "refusing archive: ";

// ---- LZH ----

struct Ext {
  // One extended header without its size, which sized_chain works out, since it depends on the
  // width of the size fields and on the place in the chain.
  uint8_t type;
  std::string payload;
};
const uint8_t crc_ext = 0x00, name_ext = 0x01, directory_ext = 0x02, mode_ext = 0x50;

// Whether a header carries a CRC of itself in an extended header, and whether it is right.
enum class HeaderCrc { none, right, wrong };

// The payload of a mode_ext header, two bytes with the low one first: 0100644 is 0x81a4 and gives
// a4 81.
std::string mode(unsigned value) {
  std::string out;
  put16(out, value);
  return out;
}

// The fields every level shares after its first two bytes: method, sizes, time, attribute or
// name length, level.
std::string lzh_fields(const std::string& method, const std::string& data, uint8_t attribute, uint8_t level) {
  // The result is 19 bytes: 5 of method, three 4-byte fields, attribute and level. Behind a
  // header's first two bytes this puts the level at offset 20. lzh_level1 and the "level 4" case
  // patch fields by their offsets, so the order and widths here must stay.
  std::string out = method;
  // Packed size, then original size. They are equal because the data is stored as it is;
  // lzh_level1 later overwrites the first of them.
  put32(out, data.size());
  put32(out, data.size());
  put32(out, 0);
  out += static_cast<char>(attribute);
  out += static_cast<char>(level);
  return out;
}

// The sum modulo 256, taken over unsigned bytes so that values from 0x80 up are not added as
// negative numbers.
uint8_t byte_sum(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char byte : bytes) sum += byte;
  return static_cast<uint8_t>(sum);
}

// Levels 0 and 1 begin with the size of the header's body and its byte sum.
std::string sized_body(const std::string& body, bool right_sum) {
  std::string out;
  // The size has a single byte, so a body may be at most 255 bytes long; a longer one would get a
  // size that has wrapped round.
  out += static_cast<char>(body.size());
  // Flipping the lowest bit gives a sum that is certain to differ from the right one, while the
  // rest of the header stays intact.
  out += static_cast<char>(byte_sum(body) ^ (right_sum ? 0 : 1));
  return out + body;
}

std::string lzh_level0(const std::string& name, const std::string& data = "x",
                       const std::string& method = "-lh0-", bool right_sum = true) {
  // Level 0 has no extended headers: a path stands in the name itself, behind a one-byte length.
  // For A.TXT the body is 19 + 1 + 5 + 2 = 27 bytes, the last two being the CRC of the data.
  std::string body = lzh_fields(method, data, 0x20, 0);
  body += static_cast<char>(name.size());
  body += name;
  put16(body, crc16(data));
  return sized_body(body, right_sum) + data;
}

// The chain laid out with its sizes: the first size goes where the caller puts it.
struct Chain {
  // Kept apart from the headers because it belongs to the fixed part of the header: levels 1 and 2
  // count it in the body, and at level 1 the byte sum covers it.
  std::string first_size;
  std::string headers;
};
// Each size field stands in front of the header it measures, at the end of the one before, and
// counts the type byte, the payload and the size field that follows. With width 2, a lone name
// header for A.TXT gives first_size 1 + 5 + 2 = 8 and eight bytes of headers, the last two being
// the zero that ends the chain.
Chain sized_chain(const std::vector<Ext>& exts, unsigned width) {
  Chain chain;
  auto put = [&](std::string& out, uint64_t value) { width == 2 ? put16(out, value) : put32(out, value); };
  for (size_t i = 0; i < exts.size(); ++i) {
    std::string& size_at = i == 0 ? chain.first_size : chain.headers;
    put(size_at, 1 + exts[i].payload.size() + width);
    chain.headers += static_cast<char>(exts[i].type);
    chain.headers += exts[i].payload;
  }
  // A size of zero ends the chain. Without extended headers that zero is the first size itself, so
  // first_size is filled in either case.
  put(exts.empty() ? chain.first_size : chain.headers, 0);
  return chain;
}

// A header CRC, when asked for, is the first extended header; it covers the header from its
// first byte to end, the CRC itself taken as zero.
std::vector<Ext> with_crc_header(std::vector<Ext> exts, HeaderCrc crc) {
  // Two zero bytes hold the place of the CRC, so that sizes and layout are final before it is
  // computed. It must be the first header in the chain, since the callers of put_header_crc work
  // out its offset on that assumption.
  if (crc != HeaderCrc::none) exts.insert(exts.begin(), {crc_ext, std::string(2, '\0')});
  return exts;
}
// To be called once the header is complete and its CRC field still zero: the value is taken over
// those zeros and then written over them. Bytes changed afterwards would make a right CRC wrong.
void put_header_crc(std::string& header, size_t crc_at, size_t end, HeaderCrc crc) {
  // Without a CRC header, crc_at points at some other extended header or past the end, so nothing
  // may be written.
  if (crc == HeaderCrc::none) return;
  std::string value;
  put16(value, crc16(header.substr(0, end)) ^ (crc == HeaderCrc::wrong ? 1 : 0));
  header.replace(crc_at, 2, value);
}

std::string lzh_level1(const std::string& name, const std::vector<Ext>& given_exts, const std::string& data = "x",
                       HeaderCrc crc = HeaderCrc::none, bool right_sum = true) {
  Chain chain = sized_chain(with_crc_header(given_exts, crc), 2);
  std::string body = lzh_fields("-lh0-", data, 0x20, 1);
  // The packed size counts the extended headers.
  std::string sizes;
  // A reader that skips by this size lands behind both the extended headers and the data. With the
  // directory "sub\xff" the headers take 1 + 4 + 2 = 7 bytes, so one byte of data gives a packed
  // size of 8.
  put32(sizes, data.size() + chain.headers.size());
  // Offset 5 is just behind the five characters of the method, where lzh_fields put the packed
  // size.
  body.replace(5, 4, sizes);
  body += static_cast<char>(name.size());
  body += name;
  put16(body, crc16(data));
  body += 'U';
  body += chain.first_size;
  // The size and byte sum cover the body up to and including the first chain size, but not the
  // extended headers. Filling in the header CRC afterwards therefore leaves the byte sum right.
  std::string header = sized_body(body, right_sum) + chain.headers;
  // The CRC lies behind the two leading bytes, the body, which ends in the first chain size, and
  // the type byte of the CRC header.
  put_header_crc(header, 2 + body.size() + 1, header.size(), crc);
  return header + data;
}

// total_adjust: added to the true total size, as a broken writer would.
std::string lzh_level2(const std::vector<Ext>& given_exts, char os = 'U', int total_adjust = 0,
                       const std::string& data = "x", const std::string& method = "-lh0-",
                       HeaderCrc crc = HeaderCrc::none) {
  Chain chain = sized_chain(with_crc_header(given_exts, crc), 2);
  std::string body = lzh_fields(method, data, 0x20, 2);
  put16(body, crc16(data));
  body += os;
  body += chain.first_size;
  std::string header;
  // The total counts itself, the body and the extended headers, but not the data. For the name
  // A.TXT alone it is 2 + 24 + 8 = 34; an adjustment of -2 writes 32 while the bytes stay the
  // same, which is accepted with the OS byte 'K' and reported as broken with 'U'.
  put16(header, 2 + body.size() + chain.headers.size() + total_adjust);
  header += body + chain.headers;
  put_header_crc(header, 2 + body.size() + 1, header.size(), crc);
  return header + data;
}

std::string lzh_level3(const std::vector<Ext>& given_exts, unsigned width_field = 4, const std::string& data = "x",
                       HeaderCrc crc = HeaderCrc::none) {
  // The chain is laid out with 4-byte sizes whatever width_field says. That argument changes only
  // the width the header declares, so 2 makes a header that contradicts its own layout.
  Chain chain = sized_chain(with_crc_header(given_exts, crc), 4);
  std::string body = lzh_fields("-lh0-", data, 0x20, 3);
  put16(body, crc16(data));
  body += 'M';
  std::string header;
  put16(header, width_field);
  // The total is computed before its own four bytes are appended, hence the 4 in the sum. For
  // A.TXT alone: 2 + 22 + 4 + 4 + 10 = 42, again without the data.
  put32(body, 2 + body.size() + 4 + chain.first_size.size() + chain.headers.size());
  header += body + chain.first_size + chain.headers;
  // Unlike at levels 1 and 2, the first chain size is not part of the body here and is added on
  // its own to reach the CRC.
  put_header_crc(header, 2 + body.size() + chain.first_size.size() + 1, header.size(), crc);
  return header + data;
}

// The name goes in front of the other extended headers given; a header CRC, if asked for, is later
// put in front of the name.
std::vector<Ext> named(const std::string& name, std::vector<Ext> more = {}) {
  more.insert(more.begin(), {name_ext, name});
  return more;
}

// A member of a level 2 archive with the given name and nothing else.
std::string lzh_member(const std::string& name) { return lzh_level2(named(name)); }

// The start of a self-extracting archive: an MS-DOS program header and filler.
std::string program(size_t size, const std::string& inside = "") {
  std::string out = "MZ" + inside;
  // The size is a minimum: text in inside that is longer is kept whole. The filler has a visible
  // effect in one case: with "xx-lh5-" inside, a header seems to begin at offset 2, its level byte
  // falls on the filler at offset 22, and 0x90 is the level 144 in the expected message.
  out.resize(std::max(size, out.size()), '\x90');
  return out;
}

// ---- ARJ ----

const uint8_t dos_host = 0, unix_host = 2, next_host = 8;

// The cases set fields by designated initialisers, which must follow the order of declaration;
// moving a field here means reordering them there.
struct Arj {
  std::string name;
  size_t position = 0;  // where the file name starts after its path
  uint8_t host = unix_host;
  uint8_t flags = 0;
  uint8_t type = 0;     // 0 a binary file, 2 the main header, 3 a directory, 6 a Unix special file
  std::string data = "x";
  std::string extended = "";  // an extended header's bytes
  std::string comment = "";
  bool wrong_crc = false;
  bool wrong_extended_crc = false;
};

// Lays out the header mark, the size of the basic header, the basic header and its CRC, then an
// optional extended header, a zero size and the data. The same function makes main headers, which
// differ in type and carry no data.
std::string arj_header(const Arj& h) {
  std::string basic;
  // 30 bytes, counted from this one up to the name: eight single bytes, four 4-byte fields and
  // three 2-byte ones. Adding or removing a field below means changing this number.
  basic += '\x1e';  // first header size
  basic += '\x0b';
  basic += '\x01';
  basic += static_cast<char>(h.host);
  basic += static_cast<char>(h.flags);
  basic += '\x00';  // stored
  basic += static_cast<char>(h.type);
  basic += '\x00';
  put32(basic, 0x5a210000);  // 2025-01-01
  put32(basic, h.data.size());
  put32(basic, h.data.size());
  put32(basic, crc32(h.data));
  put16(basic, h.position);
  // An attribute for MS-DOS, a Unix file mode for every other host, so the Windows case with host
  // 11 carries a mode too.
  put16(basic, h.host == dos_host ? 0x20 : 0100644);
  put16(basic, 0);
  // Each '\0' is appended as a character and so really ends its string; a "\0" literal would add
  // nothing. An empty comment still takes its one byte.
  basic += h.name + '\0' + h.comment + '\0';
  std::string out = "\x60\xea";
  // Counts the basic header alone, without the mark, this size or the CRC. This is the number that
  // the cases with 2600 and 2601 bytes aim at.
  put16(out, basic.size());
  out += basic;
  put32(out, crc32(basic) ^ (h.wrong_crc ? 1 : 0));
  // An empty string means no extended header at all, so wrong_extended_crc has no effect without
  // some bytes in extended.
  if (!h.extended.empty()) {
    put16(out, h.extended.size());
    out += h.extended;
    put32(out, crc32(h.extended) ^ (h.wrong_extended_crc ? 1 : 0));
  }
  // A size of zero says that no further extended header follows; it is needed even when there was
  // none.
  put16(out, 0);
  return out + h.data;
}

std::string arj_member(const std::string& name, size_t name_position = 0, uint8_t flags = 0, uint8_t type = 0) {
  return arj_header({.name = name, .position = name_position, .flags = flags, .type = type});
}
// For this host the name position decides what the member is unpacked as, so there is no default:
// in dir/A.TXT, position 4 gives A.TXT and position 5 gives .TXT.
std::string dos_member(const std::string& name, size_t name_position) {
  return arj_header({.name = name, .position = name_position, .host = dos_host});
}

// A header mark with a basic header size of zero ends the archive. The length 4 is given because
// the literal holds zero bytes, at which the string would otherwise stop.
const std::string arj_end = std::string("\x60\xea\x00\x00", 4);

std::string arj_main(uint8_t flags = 0, const std::string& comment = "", bool wrong_crc = false) {
  // The data is emptied on purpose: the default "x" would put a stray byte between the main header
  // and the first member.
  return arj_header({.name = "SHAPE.ARJ", .flags = flags, .type = 2, .data = "", .comment = comment,
                     .wrong_crc = wrong_crc});
}

// Main header, members in the order given, end header. The members are bytes already laid out, so
// a case can pass one with a wrong CRC or flag without affecting its neighbours. The case without
// an end header relies on arj_end being the last four bytes.
std::string arj(const std::vector<std::string>& members, uint8_t main_flags = 0) {
  std::string out = arj_main(main_flags);
  for (const std::string& member : members) out += member;
  return out + arj_end;
}

// ---- ZIP ----

struct ZipEntry {
  std::string name;
  uint16_t flags = 0;
  unsigned host = 0;  // 0: DOS, 3: Unix
  uint32_t attributes = 0;
  bool offset_in_extra = false;  // the local header offset given only in a ZIP64 extra field
  uint16_t disk = 0;
};

ZipEntry entry(std::string name, uint16_t flags = 0, unsigned host = 0, uint32_t attributes = 0,
               bool offset_in_extra = false, uint16_t disk = 0) {
  return ZipEntry{std::move(name), flags, host, attributes, offset_in_extra, disk};
}

struct ZipEnd {
  // When set, classic_disk is not used; when not set, neither is disks, as no locator is written.
  bool zip64 = false;       // classic fields at their maximum, the real ones in a ZIP64 end record
  uint32_t disks = 1;       // as the ZIP64 locator counts them
  uint16_t classic_disk = 0;
  size_t program = 0;       // the size of a self-extractor's program in front, counted in the offsets
};

// Grows the local entries and the central directory side by side in one pass, then joins them and
// appends the end records. Every entry holds the single byte "x", stored, which is why the CRC and
// both sizes are fixed.
std::string zip(const std::vector<ZipEntry>& entries, ZipEnd end = {}) {
  // The program is placed in local before the first entry, so local.size() is at all times an
  // offset from the start of the whole file.
  std::string local = end.program == 0 ? "" : program(end.program), central;
  for (const ZipEntry& entry : entries) {
    std::string extra;
    if (entry.offset_in_extra) {
      put16(extra, 0x0001);
      put16(extra, 8);
      // The entry's own local header is not yet appended, so this size is where it will begin. The
      // same holds for the offset in the central header below, and appending to local has to stay
      // the last step of the loop.
      put64(extra, local.size());
    }
    // These 26 bytes are the same in the local and the central header. They state the length of
    // the extra field, so both headers must carry that field behind the name.
    std::string common;  // version needed .. extra length
    put16(common, 10);
    put16(common, entry.flags);
    put16(common, 0);
    put32(common, 0);
    put32(common, crc32("x"));
    put32(common, 1);
    put32(common, 1);
    put16(common, entry.name.size());
    put16(common, extra.size());
    put32(central, 0x02014b50);
    // The host in the high byte, the version in the low one: Unix gives 3 << 8 | 20 = 0x0314. The
    // host tells how the attributes are to be read.
    put16(central, entry.host << 8 | 20);
    central += common;
    put16(central, 0);
    put16(central, entry.disk);
    put16(central, 0);
    put32(central, entry.attributes);
    // All bits set mark the offset as overflowed, which sends a reader to the ZIP64 extra field
    // for the real one.
    put32(central, entry.offset_in_extra ? 0xffffffffu : local.size());
    central += entry.name + extra;
    put32(local, 0x04034b50);
    local += common + entry.name + extra + "x";
  }
  std::string out = local + central;
  uint64_t count = entries.size();
  if (end.zip64) {
    // Noted before the record is written, because the locator behind it has to point back to its
    // start.
    uint64_t record = out.size();
    put32(out, 0x06064b50);
    // The size of what follows in this record: two 2-byte, two 4-byte and four 8-byte fields, 4 +
    // 8 + 32 = 44. The signature and this size itself are not counted.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, central.size());
    put64(out, local.size());
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record);
    put32(out, end.disks);
  }
  put32(out, 0x06054b50);
  // Written twice: the number of this disk and that of the disk where the central directory
  // starts. The end record comes to 22 bytes, which the case "a directory past the end" cuts off
  // and reuses.
  put16(out, end.zip64 ? 0xffff : end.classic_disk);
  put16(out, end.zip64 ? 0xffff : end.classic_disk);
  put16(out, end.zip64 ? 0xffff : count);
  put16(out, end.zip64 ? 0xffff : count);
  put32(out, end.zip64 ? 0xffffffffu : central.size());
  put32(out, end.zip64 ? 0xffffffffu : local.size());
  put16(out, 0);
  return out;
}

// The Unix mode sits in the upper 16 bits of the attributes: 0120777 is 0xa1ff and becomes
// 0xa1ff0000. Host 3 goes with it.
ZipEntry unix_entry(const std::string& name, unsigned mode_bits) { return entry(name, 0, 3, mode_bits << 16); }

}  // namespace

// Names are put in raw, control and zero bytes included, so the tables expect them unescaped. Only
// a Failure becomes an outcome; another exception passes through to the caller.
std::string outcome_of(ArchiveFormat format, const std::string& bytes) {
  try {
    standins::ArchiveInput input(bytes);
    std::vector<standins::Member> members = standins::list_members(format, input);
    // Both steps must pass for "accepted": listing reports what cannot be read, this one what must
    // not be unpacked. "SHAPE" stands for the archive's name, as in "SHAPE holds no members".
    standins::check_members(members, "SHAPE");
    std::string names = "accepted: ";
    for (const auto& member : members) names += member.name + ";";
    return names;
  } catch (const standins::Failure& failure) {
    return failure.message;
  }
}

const std::vector<HeaderShape>& lzh_shapes() {
  // Built on the first call and kept, so the returned reference stays valid. Labels serve as keys
  // too: the extraction tests fetch "level 2, a comment behind the name" through shape_bytes, so
  // renaming a label means changing it there.
  static const std::vector<HeaderShape> shapes{
      {"level 0", lzh_level0("A.TXT") + '\0', "accepted: A.TXT;", "ok: a.txt;"},
      {"level 0, no end byte", lzh_level0("A.TXT"), "accepted: A.TXT;", "ok: a.txt;"},
      {"level 0 with a DOS path", lzh_level0("SUB\\A.TXT"), "accepted: SUB\\A.TXT;", "ok: a.txt;"},
      {"level 1 with a directory header", lzh_level1("A.TXT", {{directory_ext, "sub\xff"}}), "accepted: sub/A.TXT;",
       "ok: A.TXT;"},
      {"level 2", lzh_level2(named("A.TXT", {{mode_ext, mode(0100644)}})) + '\0', "accepted: A.TXT;", "ok: A.TXT;"},
      {"level 2, two members", lzh_member("A.TXT") + lzh_member("B.TXT"), "accepted: A.TXT;B.TXT;", "ok: A.TXT;B.TXT;"},
      {"level 2 from OS-9/68k, total 2 short",
       lzh_level2(named("A.TXT"), 'K', -2) + lzh_member("B.TXT"), "accepted: A.TXT;B.TXT;", "ok: A.TXT;B.TXT;"},
      {"level 2 total 2 short, not OS-9/68k", lzh_level2(named("A.TXT"), 'U', -2),
       "damaged archive (a broken LZH header)", "ok: "},
      {"level 3", lzh_level3(named("A.TXT", {{directory_ext, "dir\xff"}})) + lzh_level3(named("B.TXT")),
       "accepted: dir/A.TXT;B.TXT;", "ok: A.TXT;b.txt;"},
      {"level 3 with a 2-byte size width", lzh_level3(named("A.TXT"), 2), "damaged archive (a broken LZH header)",
       "ok: "},
      {"level 4", [] {
         std::string bytes = lzh_member("A.TXT");
         // Two leading bytes, then 18 bytes of method, sizes, time and attribute: offset 20 is the
         // level. Everything else remains a good level 2 header.
         bytes[20] = 4;
         return bytes;
       }(), "unsupported archive (LZH header level 4)", "ok: "},
      {"a PMarc archive", lzh_level2(named("A.TXT"), 'U', 0, "x", "-pm0-"), "not an LZH archive", "ok: A.TXT;"},
      {"a text file", "this is no archive at all\n", "not an LZH archive", "ok: "},
      {"garbage after the first member", lzh_member("A.TXT") + "garbage, no header at all",
       "damaged archive (not an LZH header)", "ok: A.TXT;"},
      {"data cut short", lzh_level2(named("A.TXT"), 'U', 0, "xyz").substr(0, 30),
       "damaged archive (a header runs past its end)", "ok: "},
      {"an extended header larger than its header", lzh_level2(named("A.TXT"), 'U', -3),
       "damaged archive (a broken LZH header)", "ok: "},
      {"a directory member", lzh_level2(named("", {{directory_ext, "d\xff"}}), 'U', 0, "", "-lhd-"),
       refused + "d/ is a directory", "ok: "},
      {"a symbolic link", lzh_level2(named("L|target", {{mode_ext, mode(0120777)}}), 'U', 0, "", "-lhd-"),
       refused + "L|target is a symbolic link", "ok: L -> target;"},
      {"a file with a link's mode", lzh_level2(named("L|target", {{mode_ext, mode(0120777)}})),
       refused + "L|target is a symbolic link", "ok: L|target;"},
      {"a mode with every bit set", lzh_level2(named("A.TXT", {{mode_ext, mode(0107777)}})), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a dot name", lzh_member(".hidden"), refused + ".hidden is not a DOS file name", "ok: .hidden;"},
      {"a dot name behind a directory", lzh_level2(named(".x", {{directory_ext, "d\xff"}})),
       refused + "d/.x is not a DOS file name", "ok: .x;"},
      {"an absolute directory", lzh_level2(named("A.TXT", {{directory_ext, "\xff" "etc\xff"}})),
       refused + "/etc/A.TXT is an absolute path", "ok: A.TXT;"},
      {"a parent step", lzh_level2(named("A.TXT", {{directory_ext, "..\xff"}})),
       refused + "../A.TXT leads out of the directory (\"..\")", "ok: A.TXT;"},
      {"names equal but for case", lzh_member("a.txt") + lzh_member("B.TXT") + lzh_member("A.TXT"),
       refused + "a.txt and A.TXT unpack to the same name", "ok: A.TXT;B.TXT;a.txt;"},
      // Names: a comment behind a zero byte, control bytes, separators in the file-name header.
      {"level 0, a comment behind the name", lzh_level0(std::string("A.TXT\0a comment", 15)), "accepted: A.TXT;", "ok: a.txt;"},
      {"level 1, a comment behind the name", lzh_level1(std::string("A.TXT\0a comment", 15), {}), "accepted: A.TXT;",
       "ok: A.TXT;"},
      {"level 2, a comment behind the name", lzh_member(std::string("metadata.txt\0This is a comment on the file.", 44)),
       "accepted: metadata.txt;", "ok: metadata.txt;"},
      {"level 3, a comment behind the name", lzh_level3(named(std::string("A.TXT\0a comment", 15))), "accepted: A.TXT;",
       "ok: a.txt;"},
      {"a zero byte in the directory", lzh_level2(named("A.TXT", {{directory_ext, std::string("dir\0../\xff", 8)}})),
       "accepted: dir/A.TXT;", "ok: A.TXT;"},
      {"a line feed and an escape in a name", lzh_member("A\n\x1b[2JB"), refused + "A\n\x1b[2JB is not a DOS file name",
       "ok: A\\n\\x1b[2JB;"},
      {"a control byte in the directory", lzh_level2(named("A.TXT", {{directory_ext, "d\x07\xff"}})),
       "accepted: d\x07/A.TXT;", "ok: A.TXT;"},
      {"a slash in the file-name header", lzh_member("sub/A.TXT"), refused + "sub/A.TXT would be unpacked as sub_A.TXT",
       "ok: sub_A.TXT;"},
      {"a backslash in the file-name header", lzh_member("sub\\A.TXT"),
       refused + "sub\\A.TXT would be unpacked as sub\\A.TXT", "ok: sub\\A.TXT;"},
      {"a 0xFF in the file-name header", lzh_member("sub\xff" "A.TXT"), "accepted: sub\xff" "A.TXT;", "ok: sub\\xffA.TXT;"},
      {"a 0xFF in a level 0 name", lzh_level0("sub\xff" "A.TXT"), "accepted: sub\xff" "A.TXT;", "ok: sub\\xffA.TXT;"},
      // Check values: lhasa stops reading at a header whose value is wrong, without a word.
      {"level 0, a wrong byte sum", lzh_level0("A.TXT", "x", "-lh0-", false), "damaged archive (an LZH header with a wrong check value)", "ok: "},
      {"level 1, a wrong byte sum, second member", lzh_level1("A.TXT", {}) + lzh_level1("B.TXT", {}, "x", HeaderCrc::none, false),
       "damaged archive (an LZH header with a wrong check value)", "ok: A.TXT;"},
      {"level 1, a right header CRC", lzh_level1("A.TXT", {{mode_ext, mode(0100644)}}, "x", HeaderCrc::right),
       "accepted: A.TXT;", "ok: A.TXT;"},
      {"level 1, a wrong header CRC", lzh_level1("A.TXT", {}, "x", HeaderCrc::wrong),
       "damaged archive (an LZH header with a wrong check value)", "ok: "},
      {"level 2, a right header CRC", lzh_level2(named("A.TXT"), 'U', 0, "x", "-lh0-", HeaderCrc::right),
       "accepted: A.TXT;", "ok: A.TXT;"},
      {"level 2, a wrong header CRC, second member",
       lzh_member("A.TXT") + lzh_level2(named("B.TXT"), 'U', 0, "x", "-lh0-", HeaderCrc::wrong),
       "damaged archive (an LZH header with a wrong check value)", "ok: A.TXT;"},
      {"level 3, a right header CRC", lzh_level3(named("A.TXT"), 4, "x", HeaderCrc::right), "accepted: A.TXT;", "ok: a.txt;"},
      {"level 3, a wrong header CRC", lzh_level3(named("A.TXT"), 4, "x", HeaderCrc::wrong),
       "damaged archive (an LZH header with a wrong check value)", "ok: "},
      // No members.
      {"an end byte alone", std::string(1, '\0'), refused + "SHAPE holds no members", "ok: "},
      {"an empty file", "", refused + "SHAPE holds no members", "ok: "},
      // Self-extractors: the first header anywhere in the first 64 KiB and 7 bytes.
      {"a self-extractor", program(1000) + lzh_member("A.TXT") + '\0', "accepted: A.TXT;", "ok: A.TXT;"},
      {"an end byte, then an archive", '\0' + lzh_member("A.TXT"), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a program naming methods lhasa does not seek", program(100, "-lz9- -pms- -lhX -abc-") + lzh_member("A.TXT"),
       "accepted: A.TXT;", "ok: A.TXT;"},
      {"a program holding a header with a wrong byte sum",
       program(100, lzh_level0("FAKE.TXT", "x", "-lh0-", false)) + lzh_member("A.TXT"),
       "damaged archive (an LZH header with a wrong check value)", "ok: "},
      {"a program naming a method in the wrong place", program(100, "xx-lh5-") + lzh_member("A.TXT"),
       "unsupported archive (LZH header level 144)", "ok: "},
  };
  return shapes;
}

const std::vector<HeaderShape>& arj_shapes() {
  // arj_member makes Unix members, for which the part after the last "/" counts, so most cases can
  // leave the name position at 0. The 41 taken off the large comments is the rest of the main
  // header: 30 bytes of fields, 9 of SHAPE.ARJ and two zero bytes.
  static const std::vector<HeaderShape> shapes{
      {"one member", arj({arj_member("A.TXT")}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"an extended header", arj({arj_header({.name = "A.TXT", .extended = "ext"})}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a garbled member", arj({arj_member("A.TXT", 0, 0x01)}), refused + "A.TXT is encrypted", "fails: "},
      {"a dot name", arj({arj_member(".profile")}), refused + ".profile is not a DOS file name", "hangs: "},
      {"a directory", arj({arj_member("DIR", 0, 0, 3)}), refused + "DIR is a directory", "fails: DIR/;"},
      {"a Unix link entry", arj({arj_member("LINK", 0, 0, 6)}), refused + "LINK is not a regular file", "fails: "},
      {"names equal but for case", arj({arj_member("a/X.TXT", 2), arj_member("b/x.txt", 2)}),
       refused + "a/X.TXT and b/x.txt unpack to the same name", "ok: X.TXT;x.txt;"},
      {"on several volumes", arj({arj_member("A.TXT")}, 0x04), "unsupported archive (an ARJ archive on several volumes)",
       "ok: A.TXT;"},
      {"no main header", arj_member("A.TXT") + arj_end, "damaged archive (no ARJ main header)", "fails: "},
      {"not an ARJ archive", "this is no archive at all\n", "not an ARJ archive", "fails: "},
      {"cut inside a member", arj({arj_member("A.TXT")}).substr(0, 60), "damaged archive (a header runs past its end)",
       "fails: "},
      {"no end header", arj({arj_member("A.TXT")}).substr(0, arj({arj_member("A.TXT")}).size() - 4),
       "damaged archive (not an ARJ header)", "fails: A.TXT;"},
      {"the name position past the name", arj({dos_member("A.TXT", 6)}), "damaged archive (a broken ARJ header)", "fails: "},
      // Where arj writes a member: from the file-name position (MS-DOS and the others), after the
      // last "/" (Unix and NeXT).
      {"MS-DOS: a path, the name position after it", arj({dos_member("dir/A.TXT", 4)}), "accepted: dir/A.TXT;", "ok: A.TXT;"},
      {"MS-DOS: a path, the name position at its start", arj({dos_member("dir/A.TXT", 0)}),
       refused + "dir/A.TXT would be unpacked as dir/A.TXT", "ok: dir/;dir/A.TXT;"},
      {"MS-DOS: the name position inside the last name", arj({dos_member("dir/A.TXT", 5)}),
       refused + "dir/A.TXT would be unpacked as .TXT", "hangs: "},
      {"MS-DOS: the name position inside a double slash", arj({dos_member("x//home/user/notes.txt", 2)}),
       refused + "x//home/user/notes.txt would be unpacked as /home/user/notes.txt", "fails: "},
      {"MS-DOS: backslashes, the name position after them", arj({dos_member("DIR\\SUB\\X", 8)}),
       "accepted: DIR\\SUB\\X;", "ok: X;"},
      {"Windows: the name position at a directory", arj({arj_header({.name = "sub/dir/F.TXT", .position = 4, .host = 11})}),
       refused + "sub/dir/F.TXT would be unpacked as dir/F.TXT", "ok: dir/;dir/F.TXT;"},
      {"Unix: a path, the name position at its start", arj({arj_member("dir/A.TXT", 0)}), "accepted: dir/A.TXT;", "ok: A.TXT;"},
      {"Unix: the name position at a directory", arj({arj_member("sub/dir/F.TXT", 4)}), "accepted: sub/dir/F.TXT;", "ok: F.TXT;"},
      {"Unix: the name position inside the last name", arj({arj_member("sub/dir/F.TXT", 9)}),
       "accepted: sub/dir/F.TXT;", "ok: F.TXT;"},
      {"Unix: backslashes", arj({arj_member("DIR\\SUB\\X", 8)}), refused + "DIR\\SUB\\X would be unpacked as DIR\\SUB\\X",
       "ok: DIR\\SUB\\X;"},
      {"NeXT: backslashes", arj({arj_header({.name = "DIR\\SUB\\X", .position = 8, .host = next_host})}),
       refused + "DIR\\SUB\\X would be unpacked as DIR\\SUB\\X", "ok: DIR\\SUB\\X;"},
      {"an escape in a name", arj({arj_member("A\x1b]0;x\aB")}), refused + "A\x1b]0;x\aB is not a DOS file name", "ok: A\\x1b]0;x\\x07B;"},
      // Volumes, members, check values.
      {"a member continued on the next volume", arj({arj_member("A.TXT", 0, 0x04)}),
       "unsupported archive (an ARJ archive on several volumes)", "ok: A.TXT;"},
      {"a member continued from the previous volume", arj({arj_member("A.TXT", 0, 0x08)}),
       "unsupported archive (an ARJ archive on several volumes)", "fails: "},
      {"no members", arj({}), refused + "SHAPE holds no members", "fails: "},
      {"an archive comment", arj_main(0, "ARJ.EXE: refusing archive: A.TXT is encrypted\n") + arj_member("A.TXT") + arj_end,
       "accepted: A.TXT;", "ok: A.TXT;"},
      {"a member header with a wrong CRC", arj({arj_member("A.TXT"), arj_header({.name = "B.TXT", .wrong_crc = true})}),
       "damaged archive (an ARJ header with a wrong check value)", "fails: A.TXT;"},
      {"an extended header with a wrong CRC",
       arj({arj_header({.name = "A.TXT", .extended = "ext", .wrong_extended_crc = true})}),
       "damaged archive (an ARJ header with a wrong check value)", "fails: "},
      // The main header: the first header mark whose header is possible and right.
      {"a self-extractor", program(1000) + arj({arj_member("A.TXT")}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a program holding header marks", program(100, "\x60\xea\x10\x00 \x60\xea\x00\x00 \x60\xea\x29\x0a") +
       arj({arj_member("A.TXT")}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a program holding a main header with a wrong CRC",
       program(100, arj_main(0, "", true)) + arj({arj_member("A.TXT")}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a main header with a wrong CRC", arj_main(0, "", true) + arj_member("A.TXT") + arj_end,
       "damaged archive (no ARJ main header)", "fails: "},
      {"a program holding a member's header", program(100, arj_member("FAKE.TXT")) + arj({arj_member("A.TXT")}),
       "damaged archive (no ARJ main header)", "fails: "},
      // The largest basic header arj reads is 2600 bytes (41 of them the main header's fields and name).
      {"a main header of 2600 bytes", arj_main(0, std::string(2600 - 41, 'c')) + arj_member("A.TXT") + arj_end,
       "accepted: A.TXT;", "ok: A.TXT;"},
      {"a main header of 2601 bytes", arj_main(0, std::string(2601 - 41, 'c')) + arj_member("A.TXT") + arj_end,
       "damaged archive (no ARJ main header)", "fails: "},
  };
  return shapes;
}

const std::vector<HeaderShape>& zip_shapes() {
  // The braces behind the entries fill ZipEnd in order: {true, 2} is a ZIP64 end with two disks,
  // {false, 1, 1} a classic end on disk 1. In "a directory past the end" just 42 bytes remain,
  // while the end record still places a directory of 51 bytes at offset 36.
  static const std::vector<HeaderShape> shapes{
      {"one member", zip({entry("A.TXT")}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a member named -", zip({entry("-")}), "accepted: -;", "ok: -;"},
      {"a path", zip({entry("dir/A.TXT")}), "accepted: dir/A.TXT;", "ok: A.TXT;"},
      {"ZIP64 end record, one disk", zip({entry("A.TXT"), entry("B.TXT")}, {true}), "accepted: A.TXT;B.TXT;", "ok: A.TXT;B.TXT;"},
      {"ZIP64 end record, disks counted as 0", zip({entry("A.TXT")}, {true, 0}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"ZIP64 end record, two disks", zip({entry("A.TXT")}, {true, 2}),
       "unsupported archive (a ZIP archive on several disks)", "ok: A.TXT;"},
      {"ZIP64 extra field with the local offset", zip({entry("A.TXT"), entry("B.TXT", 0, 0, 0, true)}, {true}),
       "accepted: A.TXT;B.TXT;", "ok: A.TXT;B.TXT;"},
      {"local offset overflowed without its extra field",
       [] {
         std::string bytes = zip({entry("A.TXT", 0, 0, 0, true)});
         // In a central header the extra length follows 4 bytes of signature, 2 of version and 24
         // of shared fields, hence 30. The field is 12 bytes long, so clearing the low byte of its
         // length is enough to make it zero.
         size_t extra_length = bytes.find("PK\x01\x02") + 30;
         bytes[extra_length] = 0;  // the extra field is still there, but no longer counted
         return bytes;
       }(),
       "damaged archive (no ZIP64 extra field)", "fails: "},
      {"classic end record on another disk", zip({entry("A.TXT")}, {false, 1, 1}),
       "unsupported archive (a ZIP archive on several disks)", "fails: A.TXT;"},
      {"a member on another disk", zip({entry("A.TXT", 0, 0, 0, false, 1)}),
       "unsupported archive (a ZIP archive on several disks)", "ok: A.TXT;"},
      {"an encrypted member", zip({entry("A.TXT"), entry("B.TXT", 0x0001)}), refused + "B.TXT is encrypted", "fails: A.TXT;"},
      {"a directory entry", zip({entry("dir/")}), refused + "dir/ is a directory", "ok: "},
      {"a DOS directory attribute", zip({entry("DIR", 0, 0, 0x10)}), refused + "DIR is a directory", "ok: DIR;"},
      {"a Unix symbolic link", zip({unix_entry("L", 0120777)}), refused + "L is a symbolic link", "ok: L -> x;"},
      {"a mode with every bit set", zip({unix_entry("A.TXT", 0107777)}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"a dot name", zip({entry(".hidden")}), refused + ".hidden is not a DOS file name", "ok: .hidden;"},
      {"a zero byte in a name", zip({entry(std::string("A\0B", 3))}), refused + std::string("A\0B", 3) + " is not a DOS file name",
       "ok: A;"},
      {"a line feed in a name", zip({entry("A\nB")}), refused + "A\nB is not a DOS file name", "ok: AB;"},
      {"an absolute name", zip({entry("/tmp/x")}), refused + "/tmp/x is an absolute path", "fails: x;"},
      {"a drive", zip({entry("C:X")}), refused + "C:X begins with a drive (\"C:\")", "ok: C:X;"},
      {"a drive and a directory", zip({entry("a:b/X.TXT")}), refused + "a:b/X.TXT begins with a drive (\"a:\")", "ok: X.TXT;"},
      {"a colon in a name", zip({entry("NOTE:1.TXT")}), refused + "NOTE:1.TXT is not a DOS file name", "ok: NOTE:1.TXT;"},
      {"names equal but for case", zip({entry("X.TXT"), entry("sub/x.txt")}),
       refused + "X.TXT and sub/x.txt unpack to the same name", "ok: X.TXT;x.txt;"},
      {"no members", zip({}), refused + "SHAPE holds no members", "fails: "},
      {"a self-extractor", zip({entry("A.TXT")}, {.program = 1000}), "accepted: A.TXT;", "ok: A.TXT;"},
      {"not a ZIP archive", "this is no archive at all\n", "not a ZIP archive", "fails: "},
      {"a directory past the end", zip({entry("A.TXT")}).substr(0, 20) + zip({entry("A.TXT")}).substr(zip({entry("A.TXT")}).size() - 22),
       "damaged archive (a header runs past its end)", "fails: "},
  };
  return shapes;
}

// The archive starts exactly at program_size, provided that is at least the two bytes of "MZ". To
// be found it must also lie within the stretch that is searched for a first header; the 30000 used
// by the extraction tests does.
std::string lzh_behind_program(size_t program_size) { return program(program_size) + lzh_member("A.TXT") + '\0'; }

std::string arj_behind_program(size_t program_size) { return program(program_size) + arj({arj_member("A.TXT")}); }

}  // namespace standin_tests
