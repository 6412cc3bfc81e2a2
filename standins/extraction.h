// Unpacking an archive flat into the current directory: every member under the last component of
// its stored name. The members are checked first (member_checks.h); the host tool unpacks into a
// private directory inside the current one, what it made is checked again, and only then are the
// files moved out, none replacing an existing file. On any failure nothing is left behind.
#pragma once

#include <string>
#include <vector>

#include "archive_members.h"
#include "host_tool.h"

namespace standins {

struct Extractor {
  ArchiveFormat format;
  HostTool tool;
  // The tool's words ahead of the archive's path: unpack everything, without directories,
  // quietly, into the tool's current directory.
  std::vector<std::string> options;
};

void extract_flat(const Extractor& extractor, const std::string& dos_archive);

}  // namespace standins
