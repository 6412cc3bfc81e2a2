/*
 * Chooses one of three jobs from the shape of the command line and does it on whole files held in
 * memory. Names from the command line and the list file go through the host's host_path before
 * they are opened. A problem in a job ends the process through fail, so the jobs return only on
 * success.
 */
#include "support/fake_tool_jobs.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "support/fake_formats.h"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "fake archiver: " << why << "\n";
  std::exit(2);
}

std::string read_whole(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) fail("cannot read " + path.string());
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

void write_whole(const fs::path& path, const std::string& content) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << content;
  // Flushing before the test makes a failed write of buffered bytes show here, not unnoticed when
  // the stream closes.
  if (!stream.flush()) fail("cannot write " + path.string());
}

void unpack(const std::string& archive_name, const FakeToolHost& host) {
  std::optional<std::vector<Member>> members = read_fake_archive(read_whole(host.host_path(archive_name)));
  if (!members) fail("not an archive: " + archive_name);
  for (const Member& member : *members) {
    // Every member lands in the current directory, whatever its name would make of it.
    if (member.name.find_first_of("/\\:") != std::string::npos) fail("member with a path: " + member.name);
    // The bare name is opened as it is, relative to the current directory, without host_path.
    write_whole(member.name, member.content);
  }
}

void apply_delta(const std::string& old_name, const std::string& out_name,
                 const std::string& delta_name, const FakeToolHost& host) {
  // The old version only has to exist; its content is not read, because the fake delta holds the
  // whole new version.
  if (!fs::is_regular_file(host.host_path(old_name))) fail("no old version " + old_name);
  std::optional<std::string> new_version = read_fake_delta(read_whole(host.host_path(delta_name)));
  if (!new_version) fail("not a delta: " + delta_name);
  const char* fails_on = std::getenv("FAKE_APPLIER_FAILS_ON");
  if (fails_on && old_name == fails_on) {
    // Leaves an output of at most one byte behind, so a caller meets a partial file together with
    // the failure status.
    write_whole(host.host_path(out_name), new_version->substr(0, 1));
    fail("told to fail on " + old_name);
  }
  write_whole(host.host_path(out_name), *new_version);
}

void pack(const std::string& archive_name, const std::string& list_name, const FakeToolHost& host) {
  std::string list = read_whole(host.host_path(list_name));
  // Copied before the entries are checked, so the list can be examined even when packing fails
  // below.
  if (const char* copy = std::getenv("FAKE_LIST_COPY")) write_whole(copy, list);
  std::vector<Member> members;
  std::istringstream entries(list);
  std::string entry;
  while (std::getline(entries, entry)) {
    // getline removes only the line feed; the CR of a CR LF ending would otherwise become part of
    // the name.
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    fs::path member = host.host_path(entry);
    if (!fs::is_regular_file(member)) fail("no such member file: " + entry);
    // Stores the name without its directories, as unpack refuses a member whose name holds a
    // separator.
    members.push_back({host.name_on_disk(member), read_whole(member)});
  }
  // Written last, so a missing member ends the run before the archive is touched.
  write_whole(host.host_path(archive_name), fake_archive(members));
}

}  // namespace

int run_fake_tool(const std::vector<std::string>& argv, const FakeToolHost& host) {
  size_t argc = argv.size();
  bool applier = argc > 0 && fs::path(argv[0]).filename() == "MENDO.EXE";
  std::cout << (applier ? "fake applier at work" : "fake archiver at work") << std::endl;
  if (applier && argc == 4) {
    apply_delta(argv[1], argv[2], argv[3], host);
  } else if (argc >= 4 && argv[argc - 1][0] == '@') {
    // "LHA.EXE a X.LZH @LIST" has four words and packs X.LZH from the names in LIST.
    pack(argv[argc - 2], argv[argc - 1].substr(1), host);
  } else if (argc >= 3) {
    // "LHA.EXE e X.LZH" has three words and unpacks X.LZH; the words between the program and the
    // archive are not looked at.
    unpack(argv[argc - 1], host);
  } else {
    fail("usage: OPTIONS ARCHIVE [@LIST], or OLD OUT DELTA");
  }
  return 0;
}

}  // namespace testsupport
