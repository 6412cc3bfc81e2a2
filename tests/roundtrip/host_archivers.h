// The host's own archivers, run directly by the tests: they pack the old edition that codlgen
// starts from and unpack the new archive that it made, independently of the stand-in programs.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace roundtrip {

enum class ArchiveType { lzh, arj, zip };

// "lzh", "arj" or "zip": the word codlgen takes on its command line.
std::string type_word(ArchiveType type);

// The word, for test names and messages.
inline void PrintTo(ArchiveType type, std::ostream* os) { *os << type_word(type); }

// "LZH", "ARJ" or "ZIP": the extension of an archive of that type.
std::string type_extension(ArchiveType type);

// Packs the named files of dir (bare names, no directories) into a new archive with the host
// tool of the type (jlha, arj, zip). Failures are test failures.
void pack_with_host_tool(ArchiveType type, const std::filesystem::path& dir,
                         const std::vector<std::string>& names, const std::filesystem::path& archive);

// Unpacks the archive into the empty directory into with the host tool of the type (lhasa, arj,
// unzip), keeping any directory part a member's stored name has. Failures are test failures.
void unpack_with_host_tool(ArchiveType type, const std::filesystem::path& archive,
                           const std::filesystem::path& into);

}  // namespace roundtrip
