// Creating a new archive from a response file. Every entry must name an existing regular file;
// each is stored under the name its file has on disk, without a directory part, so no two may
// share a last component (case ignored). The host tool packs copies of the files in a private
// directory, under their bare names, into an archive there; the result is listed and compared
// with what was asked for, and only a complete archive is moved to the path given, which must not
// exist. On any failure nothing is left under that path.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive_members.h"
#include "host_tool.h"

namespace standins {

struct Creator {
  ArchiveFormat format;
  HostTool tool;
  const char* suffix;  // of the archive the tool writes: ".lzh"
  // The tool's words: to pack the names (bare names in the tool's current directory, also
  // written one per line to list_file, those that start with "-" as "./-...") into archive. Both
  // paths are relative to that directory.
  std::function<std::vector<std::string>(const std::string& archive, const std::string& list_file,
                                         const std::vector<std::string>& names)>
      arguments;
};

void create_archive(const Creator& creator, const std::string& dos_archive,
                    const std::string& at_list);

}  // namespace standins
