// Archives written byte by byte, so that tests can hold members the real tools would never store:
// names with "..", absolute names, links, names that differ only in case.
#pragma once

#include <string>
#include <vector>

namespace standin_tests {

enum class CraftedKind { file, link, directory };

struct CraftedMember {
  std::string name;
  std::string data;  // for a link: its target
  CraftedKind kind = CraftedKind::file;
  // ARJ: where arj's file name starts inside name; -1: after the last "/", as arj writes it.
  int arj_name_position = -1;
};

// Stored (uncompressed) members, with the checksums each format asks for.
std::string zip_bytes(const std::vector<CraftedMember>& members);
std::string lzh_bytes(const std::vector<CraftedMember>& members);  // level 2 headers
// LZH headers of another shape: as written on OS-9/68k (level 2, total size 2 bytes short) or level 3.
enum class LzhShape { level2, level2_os9, level3 };
std::string lzh_bytes_shaped(const std::vector<CraftedMember>& members, LzhShape shape);
std::string arj_bytes(const std::vector<CraftedMember>& members);

}  // namespace standin_tests
