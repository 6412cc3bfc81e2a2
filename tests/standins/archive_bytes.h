// Archives written byte by byte, so that tests can hold members the real tools would never store:
// names with "..", absolute names, links, names that differ only in case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin_tests {

// The check values the formats ask for, computed bit by bit (apart from the stand-ins' own): the
// CRC-32 of ZIP and ARJ, the CRC-16 of LZH.
uint32_t crc32(const std::string& bytes);
uint16_t crc16(const std::string& bytes);

enum class CraftedKind { file, link, directory };

struct CraftedMember {
  std::string name;
  std::string data;  // for a link: its target
  CraftedKind kind = CraftedKind::file;
  // ARJ: where arj's file name starts inside name; -1: after the last "/", as arj writes it.
  int arj_name_position = -1;
  // The Unix mode stored for a file (ZIP, LZH; an ARJ archive holding one is made on Unix);
  // 0: the plain one.
  unsigned mode = 0;
};

// Stored (uncompressed) members, with the checksums each format asks for.
std::string zip_bytes(const std::vector<CraftedMember>& members);
std::string lzh_bytes(const std::vector<CraftedMember>& members);  // level 2 headers
// LZH headers of another shape: as written on OS-9/68k (level 2, total size 2 bytes short) or level 3.
enum class LzhShape { level2, level2_os9, level3 };
std::string lzh_bytes_shaped(const std::vector<CraftedMember>& members, LzhShape shape);
std::string arj_bytes(const std::vector<CraftedMember>& members);

}  // namespace standin_tests
