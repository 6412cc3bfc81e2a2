// The jobs of the fake archiver and delta applier that end-to-end tests install as LHA.EXE,
// ARJ.EXE, PKZIP.EXE, PKUNZIP.EXE and MENDO.EXE, on plain files in the formats of fake_formats.h.
// Each host's fake tool (fake_tool.cc, windows/support/fake_tool_windows.cc) logs its run, then
// hands its command line here with the two things that differ between the hosts.
//
// Called as MENDO.EXE with OLD OUT DELTA it writes OUT from DELTA; OLD must exist and stays as it
// is. When FAKE_APPLIER_FAILS_ON names OLD, it writes part of OUT and fails instead.
// A command line whose last word starts with "@" packs: the word before it is the archive to
// create, the list file names one member per line (CR LF or LF), as a DOS-style path relative to
// the current directory; each member is stored under the name its file has on disk. Any other
// command line unpacks: its last word is the archive, every member goes into the current
// directory. When FAKE_LIST_COPY names a file, the list file's bytes are copied there, exactly as
// the fake saw them. Before the job, one line goes to standard output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct FakeToolHost {
  // The file a DOS-style path names ("\" or "/" separate, no regard to case).
  std::filesystem::path (*host_path)(const std::string& dos_path);
  // The name a file has on disk, whatever case its path spells.
  std::string (*name_on_disk)(const std::filesystem::path& file);
};

// Does the job of the command line argv; returns 0, or ends the program with status 2 and a
// message on its error stream.
int run_fake_tool(const std::vector<std::string>& argv, const FakeToolHost& host);

}  // namespace testsupport
