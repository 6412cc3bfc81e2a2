// The three archive types as the benchmarks drive them: the stand-ins' words, which codlgen's
// archiver table composes, and the host tools' words underneath, with the options the stand-ins
// give them.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ArchiveKind {
  std::string type;       // "LZH", as codlgen's first two arguments name it
  std::string unpacker;   // stand-in: "LHA.EXE"
  std::vector<std::string> unpack_words;  // ahead of the archive
  std::string packer;
  std::vector<std::string> pack_words;    // ahead of the archive and "@LIST"
  // The host tools: unpack ARCHIVE into the current directory without paths; pack NAMES (paths
  // relative to the current directory) into ARCHIVE under their bare names where the tool can.
  std::string host_unpacker;
  std::vector<std::string> host_unpack_words;
  std::string host_packer;
  // The whole argument list after argv[0]; list_file holds the names one a line.
  std::vector<std::string> (*host_pack_words)(const std::string& archive, const std::string& list_file,
                                              const std::vector<std::string>& names);
};

const ArchiveKind& archive_kind(const std::string& type);  // "lzh", "zip", "arj"; dies otherwise

}  // namespace bench
