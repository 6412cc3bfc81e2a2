#include "archive_bytes.h"

#include <cstdint>

namespace standin_tests {

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
  }
  return ~crc;
}

uint16_t crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xa001 : crc >> 1;
  }
  return crc;
}

namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

constexpr uint32_t dos_time = 0x5a210000;  // 2025-01-01 00:00

unsigned unix_mode(const CraftedMember& member) {
  switch (member.kind) {
    case CraftedKind::file:
      return member.mode != 0 ? 0100000 | member.mode : 0100644;
    case CraftedKind::link:
      return 0120777;
    case CraftedKind::directory:
      return 0040755;
  }
  return 0;
}

}  // namespace

std::string zip_bytes(const std::vector<CraftedMember>& members) {
  std::string local, central;
  for (const CraftedMember& member : members) {
    uint32_t offset = static_cast<uint32_t>(local.size());
    uint32_t crc = crc32(member.data);
    std::string common;  // from "version needed" to the extra-field length
    put16(common, 10);
    put16(common, 0);  // flags
    put16(common, 0);  // stored
    put32(common, dos_time);
    put32(common, crc);
    put32(common, static_cast<uint32_t>(member.data.size()));
    put32(common, static_cast<uint32_t>(member.data.size()));
    put16(common, static_cast<unsigned>(member.name.size()));
    put16(common, 0);

    put32(local, 0x04034b50);
    local += common + member.name + member.data;

    put32(central, 0x02014b50);
    put16(central, 3u << 8 | 30);  // made on Unix
    central += common;
    put16(central, 0);  // comment length
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, unix_mode(member) << 16);
    put32(central, offset);
    central += member.name;
  }
  std::string end;
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<unsigned>(members.size()));
  put16(end, static_cast<unsigned>(members.size()));
  put32(end, static_cast<uint32_t>(central.size()));
  put32(end, static_cast<uint32_t>(local.size()));
  put16(end, 0);
  return local + central + end;
}

std::string lzh_bytes_shaped(const std::vector<CraftedMember>& members, LzhShape shape) {
  bool level3 = shape == LzhShape::level3;
  std::string out;
  for (const CraftedMember& member : members) {
    std::string name = member.kind == CraftedKind::link ? member.name + "|" + member.data : member.name;
    std::string data = member.kind == CraftedKind::file ? member.data : "";
    std::string extended;  // each: size, type, payload; the size of the next follows
    auto add_extended = [&](uint8_t type, const std::string& payload) {
      if (level3)
        put32(extended, static_cast<uint32_t>(payload.size() + 5));
      else
        put16(extended, static_cast<unsigned>(payload.size() + 3));
      extended += static_cast<char>(type);
      extended += payload;
    };
    // The directory part goes in a header of its own, components separated by 0xFF.
    size_t split = name.find_last_of('/');
    if (split != std::string::npos) {
      std::string directory = name.substr(0, split + 1);
      for (char& c : directory)
        if (c == '/') c = '\xff';
      add_extended(0x02, directory);
      name = name.substr(split + 1);
    }
    add_extended(0x01, name);
    std::string mode;
    put16(mode, unix_mode(member));
    add_extended(0x50, mode);
    if (level3)
      put32(extended, 0);
    else
      put16(extended, 0);

    std::string header;
    header += member.kind == CraftedKind::directory ? "-lhd-" : "-lh0-";
    put32(header, static_cast<uint32_t>(data.size()));
    put32(header, static_cast<uint32_t>(data.size()));
    put32(header, 1735689600);  // Unix time stamp
    header += '\x20';
    header += level3 ? '\x03' : '\x02';
    put16(header, crc16(data));
    header += shape == LzhShape::level2_os9 ? 'K' : 'U';
    std::string whole;
    if (level3) {
      // The level 3 layout: the width of its size fields (4), these fields, the total size,
      // then the chain, whose first size field starts the extended part.
      put16(whole, 4);
      whole += header;
      put32(whole, static_cast<uint32_t>(2 + header.size() + 4 + extended.size()));
    } else {
      // The level 2 layout: total size (2), these fields, then the chain. OS-9/68k writes a
      // total 2 bytes short.
      size_t total = 2 + header.size() + extended.size() - (shape == LzhShape::level2_os9 ? 2 : 0);
      put16(whole, static_cast<unsigned>(total));
      whole += header;
    }
    out += whole + extended + data;
  }
  out += '\0';
  return out;
}

std::string lzh_bytes(const std::vector<CraftedMember>& members) { return lzh_bytes_shaped(members, LzhShape::level2); }

namespace {

// unix_mode 0: made on MS-DOS, as the editions are (arj then honours the name position); else
// made on Unix, with that mode.
std::string arj_header(uint8_t type, const std::string& name, const std::string& data, int name_position,
                       unsigned unix_mode = 0) {
  std::string basic;
  basic += '\x1e';  // first header size: 30
  basic += '\x0b';  // version
  basic += '\x01';  // needed to extract
  basic += unix_mode != 0 ? '\x02' : '\x00';
  basic += '\x00';  // flags
  basic += '\x00';  // stored
  basic += static_cast<char>(type);
  basic += '\x00';
  put32(basic, dos_time);
  put32(basic, static_cast<uint32_t>(data.size()));
  put32(basic, static_cast<uint32_t>(data.size()));
  put32(basic, crc32(data));
  size_t last_separator = name.find_last_of('/');
  if (name_position < 0) name_position = last_separator == std::string::npos ? 0 : static_cast<int>(last_separator + 1);
  put16(basic, static_cast<unsigned>(name_position));  // where the name starts after its path
  put16(basic, unix_mode != 0 ? unix_mode : 0x20);  // else the DOS attributes: archive
  put16(basic, 0);       // chapters
  basic += name + '\0' + '\0';  // name, empty comment
  std::string header;
  header += '\x60';
  header += '\xea';
  put16(header, static_cast<unsigned>(basic.size()));
  header += basic;
  put32(header, crc32(basic));
  put16(header, 0);  // no extended header
  return header + data;
}

}  // namespace

std::string arj_bytes(const std::vector<CraftedMember>& members) {
  std::string out = arj_header(2, "CRAFTED.ARJ", "", 0);
  for (const CraftedMember& member : members) {
    uint8_t type = member.kind == CraftedKind::file ? 0 : member.kind == CraftedKind::directory ? 3 : 6;
    out += arj_header(type, member.name, member.kind == CraftedKind::file ? member.data : "",
                      member.arj_name_position, member.mode != 0 ? 0100000 | member.mode : 0);
  }
  out += '\x60';
  out += '\xea';
  put16(out, 0);
  return out;
}

}  // namespace standin_tests
