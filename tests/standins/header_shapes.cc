#include "header_shapes.h"

#include <cstdint>

#include "failure.h"
#include "member_checks.h"

namespace standin_tests {
namespace {

using standins::ArchiveFormat;

void put16(std::string& out, uint64_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}
void put32(std::string& out, uint64_t value) {
  put16(out, value & 0xffff);
  put16(out, (value >> 16) & 0xffff);
}
void put64(std::string& out, uint64_t value) {
  put32(out, value & 0xffffffffu);
  put32(out, value >> 32);
}

const std::string refused = "refusing archive: ";

// ---- LZH ----

struct Ext {
  uint8_t type;
  std::string payload;
};
const uint8_t name_ext = 0x01, directory_ext = 0x02, mode_ext = 0x50;

std::string mode(unsigned value) {
  std::string out;
  put16(out, value);
  return out;
}

// The fields every level shares after its first two bytes: method, sizes, time, attribute or
// name length, level.
std::string lzh_fields(const std::string& method, const std::string& data, uint8_t attribute, uint8_t level) {
  std::string out = method;
  put32(out, data.size());
  put32(out, data.size());
  put32(out, 0);
  out += static_cast<char>(attribute);
  out += static_cast<char>(level);
  return out;
}

std::string lzh_level0(const std::string& name, const std::string& data = "x",
                       const std::string& method = "-lh0-") {
  std::string body = lzh_fields(method, data, 0x20, 0);
  body += static_cast<char>(name.size());
  body += name;
  put16(body, 0);  // CRC of the data
  std::string out;
  out += static_cast<char>(body.size());
  out += '\0';  // header checksum, not checked
  return out + body + data;
}

// The chain laid out with its sizes: the first size goes where the caller puts it.
struct Chain {
  std::string first_size;
  std::string headers;
};
Chain sized_chain(const std::vector<Ext>& exts, unsigned width) {
  Chain chain;
  auto put = [&](std::string& out, uint64_t value) { width == 2 ? put16(out, value) : put32(out, value); };
  for (size_t i = 0; i < exts.size(); ++i) {
    std::string& size_at = i == 0 ? chain.first_size : chain.headers;
    put(size_at, 1 + exts[i].payload.size() + width);
    chain.headers += static_cast<char>(exts[i].type);
    chain.headers += exts[i].payload;
  }
  put(exts.empty() ? chain.first_size : chain.headers, 0);
  return chain;
}

std::string lzh_level1(const std::string& name, const std::vector<Ext>& exts, const std::string& data = "x") {
  Chain chain = sized_chain(exts, 2);
  std::string body = lzh_fields("-lh0-", data, 0x20, 1);
  // The packed size counts the extended headers.
  std::string sizes;
  put32(sizes, data.size() + chain.headers.size());
  body.replace(5, 4, sizes);
  body += static_cast<char>(name.size());
  body += name;
  put16(body, 0);
  body += 'U';
  body += chain.first_size;
  std::string out;
  out += static_cast<char>(body.size());
  out += '\0';
  return out + body + chain.headers + data;
}

// total_adjust: added to the true total size, as a broken writer would.
std::string lzh_level2(const std::vector<Ext>& exts, char os = 'U', int total_adjust = 0,
                       const std::string& data = "x", const std::string& method = "-lh0-") {
  Chain chain = sized_chain(exts, 2);
  std::string body = lzh_fields(method, data, 0x20, 2);
  put16(body, 0);  // CRC of the data
  body += os;
  body += chain.first_size;
  std::string out;
  put16(out, 2 + body.size() + chain.headers.size() + total_adjust);
  return out + body + chain.headers + data;
}

std::string lzh_level3(const std::vector<Ext>& exts, unsigned width_field = 4, const std::string& data = "x") {
  Chain chain = sized_chain(exts, 4);
  std::string body = lzh_fields("-lh0-", data, 0x20, 3);
  put16(body, 0);
  body += 'M';
  std::string out;
  put16(out, width_field);
  put32(body, 2 + body.size() + 4 + chain.first_size.size() + chain.headers.size());
  return out + body + chain.first_size + chain.headers + data;
}

std::vector<Ext> named(const std::string& name, std::vector<Ext> more = {}) {
  more.insert(more.begin(), {name_ext, name});
  return more;
}

// ---- ARJ ----

std::string arj_header(uint8_t type, uint8_t flags, const std::string& name, size_t name_position,
                       const std::string& data, const std::string& extended = "") {
  std::string basic;
  basic += '\x1e';  // first header size
  basic += '\x0b';
  basic += '\x01';
  basic += '\x02';
  basic += static_cast<char>(flags);
  basic += '\x00';  // stored
  basic += static_cast<char>(type);
  basic += '\x00';
  put32(basic, 0);
  put32(basic, data.size());
  put32(basic, data.size());
  put32(basic, 0);
  put16(basic, name_position);
  put16(basic, 0100644);
  put16(basic, 0);
  basic += name + '\0' + '\0';
  std::string out = "\x60\xea";
  put16(out, basic.size());
  out += basic;
  put32(out, 0);  // CRC of the basic header
  if (!extended.empty()) {
    put16(out, extended.size());
    out += extended;
    put32(out, 0);
  }
  put16(out, 0);
  return out + data;
}

std::string arj_member(const std::string& name, size_t name_position = 0, uint8_t flags = 0, uint8_t type = 0) {
  return arj_header(type, flags, name, name_position, "x");
}

const std::string arj_end = std::string("\x60\xea\x00\x00", 4);

std::string arj(const std::vector<std::string>& members, uint8_t main_flags = 0) {
  std::string out = arj_header(2, main_flags, "SHAPE.ARJ", 0, "");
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
  bool zip64 = false;       // classic fields at their maximum, the real ones in a ZIP64 end record
  uint32_t disks = 1;       // as the ZIP64 locator counts them
  uint16_t classic_disk = 0;
};

std::string zip(const std::vector<ZipEntry>& entries, ZipEnd end = {}) {
  std::string local, central;
  for (const ZipEntry& entry : entries) {
    std::string extra;
    if (entry.offset_in_extra) {
      put16(extra, 0x0001);
      put16(extra, 8);
      put64(extra, local.size());
    }
    std::string common;  // version needed .. extra length
    put16(common, 10);
    put16(common, entry.flags);
    put16(common, 0);
    put32(common, 0);
    put32(common, 0);
    put32(common, 1);
    put32(common, 1);
    put16(common, entry.name.size());
    put16(common, extra.size());
    put32(central, 0x02014b50);
    put16(central, entry.host << 8 | 20);
    central += common;
    put16(central, 0);
    put16(central, entry.disk);
    put16(central, 0);
    put32(central, entry.attributes);
    put32(central, entry.offset_in_extra ? 0xffffffffu : local.size());
    central += entry.name + extra;
    put32(local, 0x04034b50);
    local += common + entry.name + extra + "x";
  }
  std::string out = local + central;
  uint64_t count = entries.size();
  if (end.zip64) {
    uint64_t record = out.size();
    put32(out, 0x06064b50);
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
  put16(out, end.zip64 ? 0xffff : end.classic_disk);
  put16(out, end.zip64 ? 0xffff : end.classic_disk);
  put16(out, end.zip64 ? 0xffff : count);
  put16(out, end.zip64 ? 0xffff : count);
  put32(out, end.zip64 ? 0xffffffffu : central.size());
  put32(out, end.zip64 ? 0xffffffffu : local.size());
  put16(out, 0);
  return out;
}

ZipEntry unix_entry(const std::string& name, unsigned mode_bits) { return entry(name, 0, 3, mode_bits << 16); }

}  // namespace

std::string outcome_of(ArchiveFormat format, const std::string& bytes) {
  try {
    standins::ArchiveInput input(bytes);
    std::vector<standins::Member> members = standins::list_members(format, input);
    standins::check_members(members);
    std::string names = "accepted: ";
    for (const auto& member : members) names += member.name + ";";
    return names;
  } catch (const standins::Failure& failure) {
    return failure.message;
  }
}

const std::vector<HeaderShape>& lzh_shapes() {
  static const std::vector<HeaderShape> shapes{
      {"level 0", lzh_level0("A.TXT") + '\0', "accepted: A.TXT;"},
      {"level 0, no end byte", lzh_level0("A.TXT"), "accepted: A.TXT;"},
      {"level 0 with a DOS path", lzh_level0("SUB\\A.TXT"), "accepted: SUB\\A.TXT;"},
      {"level 1 with a directory header", lzh_level1("A.TXT", {{directory_ext, "sub\xff"}}), "accepted: sub/A.TXT;"},
      {"level 2", lzh_level2(named("A.TXT", {{mode_ext, mode(0100644)}})) + '\0', "accepted: A.TXT;"},
      {"level 2, two members", lzh_level2(named("A.TXT")) + lzh_level2(named("B.TXT")), "accepted: A.TXT;B.TXT;"},
      {"level 2 from OS-9/68k, total 2 short",
       lzh_level2(named("A.TXT"), 'K', -2) + lzh_level2(named("B.TXT")), "accepted: A.TXT;B.TXT;"},
      {"level 2 total 2 short, not OS-9/68k", lzh_level2(named("A.TXT"), 'U', -2),
       "damaged archive (a broken LZH header)"},
      {"level 3", lzh_level3(named("A.TXT", {{directory_ext, "dir\xff"}})) + lzh_level3(named("B.TXT")),
       "accepted: dir/A.TXT;B.TXT;"},
      {"level 3 with a 2-byte size width", lzh_level3(named("A.TXT"), 2), "damaged archive (a broken LZH header)"},
      {"level 4", [] {
         std::string bytes = lzh_level2(named("A.TXT"));
         bytes[20] = 4;
         return bytes;
       }(), "unsupported archive (LZH header level 4)"},
      {"a PMarc archive", lzh_level2(named("A.TXT"), 'U', 0, "x", "-pm0-"), "not an LZH archive"},
      {"a text file", "this is no archive at all\n", "not an LZH archive"},
      {"garbage after the first member", lzh_level2(named("A.TXT")) + "garbage, no header at all",
       "damaged archive (not an LZH header)"},
      {"data cut short", lzh_level2(named("A.TXT"), 'U', 0, "xyz").substr(0, 30),
       "damaged archive (a header runs past its end)"},
      {"an extended header larger than its header", lzh_level2(named("A.TXT"), 'U', -3),
       "damaged archive (a broken LZH header)"},
      {"a directory member", lzh_level2(named("", {{directory_ext, "d\xff"}}), 'U', 0, "", "-lhd-"),
       refused + "d/ is a directory"},
      {"a symbolic link", lzh_level2(named("L|target", {{mode_ext, mode(0120777)}})),
       refused + "L|target is a symbolic link"},
      {"a dot name", lzh_level2(named(".hidden")), refused + ".hidden is not a DOS file name"},
      {"a dot name behind a directory", lzh_level2(named(".x", {{directory_ext, "d\xff"}})),
       refused + "d/.x is not a DOS file name"},
      {"an absolute directory", lzh_level2(named("A.TXT", {{directory_ext, "\xff" "etc\xff"}})),
       refused + "/etc/A.TXT is an absolute path"},
      {"a parent step", lzh_level2(named("A.TXT", {{directory_ext, "..\xff"}})),
       refused + "../A.TXT leads out of the directory (\"..\")"},
      {"names equal but for case", lzh_level2(named("a.txt")) + lzh_level2(named("B.TXT")) + lzh_level2(named("A.TXT")),
       refused + "a.txt and A.TXT unpack to the same name"},
  };
  return shapes;
}

const std::vector<HeaderShape>& arj_shapes() {
  static const std::vector<HeaderShape> shapes{
      {"one member", arj({arj_member("A.TXT")}), "accepted: A.TXT;"},
      {"a path, the name position after it", arj({arj_member("dir/A.TXT", 4)}), "accepted: dir/A.TXT;"},
      {"an extended header", arj({arj_header(0, 0, "A.TXT", 0, "x", "ext")}), "accepted: A.TXT;"},
      {"the name position inside a double slash", arj({arj_member("x//home/user/notes.txt", 2)}),
       refused + "x//home/user/notes.txt would be unpacked as /home/user/notes.txt"},
      {"a path, the name position at its start", arj({arj_member("dir/A.TXT", 0)}),
       refused + "dir/A.TXT would be unpacked as dir/A.TXT"},
      {"the name position inside the last name", arj({arj_member("dir/A.TXT", 5)}),
       refused + "dir/A.TXT would be unpacked as .TXT"},
      {"the name position past the name", arj({arj_member("A.TXT", 6)}), "damaged archive (a broken ARJ header)"},
      {"a garbled member", arj({arj_member("A.TXT", 0, 0x01)}), refused + "A.TXT is encrypted"},
      {"a dot name", arj({arj_member(".profile")}), refused + ".profile is not a DOS file name"},
      {"a directory", arj({arj_member("DIR", 0, 0, 3)}), refused + "DIR is a directory"},
      {"a Unix link entry", arj({arj_member("LINK", 0, 0, 6)}), refused + "LINK is not a regular file"},
      {"names equal but for case", arj({arj_member("a/X.TXT", 2), arj_member("b/x.txt", 2)}),
       refused + "a/X.TXT and b/x.txt unpack to the same name"},
      {"on several volumes", arj({arj_member("A.TXT")}, 0x04), "unsupported archive (an ARJ archive on several volumes)"},
      {"no main header", arj_member("A.TXT") + arj_end, "damaged archive (no ARJ main header)"},
      {"not an ARJ archive", "this is no archive at all\n", "not an ARJ archive"},
      {"cut inside a member", arj({arj_member("A.TXT")}).substr(0, 60), "damaged archive (a header runs past its end)"},
      {"no end header", arj({arj_member("A.TXT")}).substr(0, arj({arj_member("A.TXT")}).size() - 4),
       "damaged archive (not an ARJ header)"},
  };
  return shapes;
}

const std::vector<HeaderShape>& zip_shapes() {
  static const std::vector<HeaderShape> shapes{
      {"one member", zip({entry("A.TXT")}), "accepted: A.TXT;"},
      {"a member named -", zip({entry("-")}), "accepted: -;"},
      {"a path", zip({entry("dir/A.TXT")}), "accepted: dir/A.TXT;"},
      {"ZIP64 end record, one disk", zip({entry("A.TXT"), entry("B.TXT")}, {true}), "accepted: A.TXT;B.TXT;"},
      {"ZIP64 end record, disks counted as 0", zip({entry("A.TXT")}, {true, 0}), "accepted: A.TXT;"},
      {"ZIP64 end record, two disks", zip({entry("A.TXT")}, {true, 2}), "unsupported archive (a ZIP archive on several disks)"},
      {"ZIP64 extra field with the local offset", zip({entry("A.TXT"), entry("B.TXT", 0, 0, 0, true)}, {true}),
       "accepted: A.TXT;B.TXT;"},
      {"local offset overflowed without its extra field",
       [] {
         std::string bytes = zip({entry("A.TXT", 0, 0, 0, true)});
         size_t extra_length = bytes.find("PK\x01\x02") + 30;
         bytes[extra_length] = 0;  // the extra field is still there, but no longer counted
         return bytes;
       }(),
       "damaged archive (no ZIP64 extra field)"},
      {"classic end record on another disk", zip({entry("A.TXT")}, {false, 1, 1}),
       "unsupported archive (a ZIP archive on several disks)"},
      {"a member on another disk", zip({entry("A.TXT", 0, 0, 0, false, 1)}),
       "unsupported archive (a ZIP archive on several disks)"},
      {"an encrypted member", zip({entry("A.TXT"), entry("B.TXT", 0x0001)}), refused + "B.TXT is encrypted"},
      {"a directory entry", zip({entry("dir/")}), refused + "dir/ is a directory"},
      {"a DOS directory attribute", zip({entry("DIR", 0, 0, 0x10)}), refused + "DIR is a directory"},
      {"a Unix symbolic link", zip({unix_entry("L", 0120777)}), refused + "L is a symbolic link"},
      {"a dot name", zip({entry(".hidden")}), refused + ".hidden is not a DOS file name"},
      {"a zero byte in a name", zip({entry(std::string("A\0B", 3))}), refused + std::string("A\0B", 3) + " is not a DOS file name"},
      {"an absolute name", zip({entry("/tmp/x")}), refused + "/tmp/x is an absolute path"},
      {"a drive", zip({entry("C:X")}), refused + "C:X is an absolute path"},
      {"names equal but for case", zip({entry("X.TXT"), entry("sub/x.txt")}), refused + "X.TXT and sub/x.txt unpack to the same name"},
      {"not a ZIP archive", "this is no archive at all\n", "not a ZIP archive"},
      {"a directory past the end", zip({entry("A.TXT")}).substr(0, 20) + zip({entry("A.TXT")}).substr(zip({entry("A.TXT")}).size() - 22),
       "damaged archive (a header runs past its end)"},
  };
  return shapes;
}

}  // namespace standin_tests
