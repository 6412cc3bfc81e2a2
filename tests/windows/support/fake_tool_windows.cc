// The fake archiver and delta applier of the end-to-end tests, for Windows: the same jobs, formats
// and log records as the POSIX fake tool (tests/fakes), with Windows resolving the DOS-style paths
// itself and the run record of run_record_windows.h.
//
//   archive: "FAKEARC\n", then for every member "<name>\n<size in bytes>\n<bytes>\n";
//   delta:   "FAKEDELTA\n", then the new version's bytes.
//
// Called as MENDO.EXE with OLD OUT DELTA it writes OUT from DELTA; OLD must exist and stays as it
// is; when FAKE_APPLIER_FAILS_ON names OLD, it writes part of OUT and fails instead. A command
// line whose last word starts with "@" packs: the word before it is the archive to
// create, the list file names one member per line (CR LF or LF). Any other command line unpacks
// its last word into the current directory. FAKE_LIST_COPY names a file that gets the list's bytes.
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_log_format.h"
#include "windows/support/run_record_windows.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> arguments;

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "fake archiver: " << why << "\n";
  std::exit(2);
}

void append_record(const char* log) {
  using testsupport::escape_log_value;
  std::ofstream stream(log, std::ios::app);
  std::string program = testsupport::program_path();
  stream << "run=" << escape_log_value(fs::path(program).filename().string()) << "\n";
  stream << "program=" << escape_log_value(program) << "\n";
  for (const std::string& arg : arguments) stream << "arg=" << escape_log_value(arg) << "\n";
  std::error_code error;
  stream << "cwd=" << escape_log_value(fs::current_path(error).string()) << "\n";
  stream << "stdout=" << escape_log_value(testsupport::stdout_target()) << "\n";
  stream << "terminal=" << (testsupport::has_console() ? "yes" : "no") << "\n";
  stream << "end\n";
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
  if (!stream.flush()) fail("cannot write " + path.string());
}

void unpack(const std::string& archive_name) {
  std::istringstream archive(read_whole(archive_name));
  std::string line;
  if (!std::getline(archive, line) || line != "FAKEARC") fail("not an archive: " + archive_name);
  std::string name, size_text;
  while (std::getline(archive, name) && std::getline(archive, size_text)) {
    std::string content(std::stoul(size_text), '\0');
    archive.read(content.data(), static_cast<std::streamsize>(content.size()));
    archive.ignore(1);
    if (name.find_first_of("/\\:") != std::string::npos) fail("member with a path: " + name);
    write_whole(name, content);
  }
}

void apply_delta(const std::string& old_name, const std::string& out_name,
                 const std::string& delta_name) {
  if (!fs::is_regular_file(old_name)) fail("no old version " + old_name);
  const std::string header = "FAKEDELTA\n";
  std::string delta = read_whole(delta_name);
  if (delta.compare(0, header.size(), header) != 0) fail("not a delta: " + delta_name);
  const char* fails_on = std::getenv("FAKE_APPLIER_FAILS_ON");
  if (fails_on && old_name == fails_on) {
    write_whole(out_name, delta.substr(header.size(), 1));
    fail("told to fail on " + old_name);
  }
  write_whole(out_name, delta.substr(header.size()));
}

// A member is stored under the name its file has on disk, whatever case the list spells.
std::string name_on_disk(const fs::path& member) {
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA(member.string().c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) return member.filename().string();
  FindClose(listing);
  return found.cFileName;
}

void pack(const std::string& archive_name, const std::string& list_name) {
  std::string list = read_whole(list_name);
  if (const char* copy = std::getenv("FAKE_LIST_COPY")) write_whole(copy, list);
  std::string archive = "FAKEARC\n";
  std::istringstream entries(list);
  std::string entry;
  while (std::getline(entries, entry)) {
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!fs::is_regular_file(entry)) fail("no such member file: " + entry);
    std::string content = read_whole(entry);
    archive += name_on_disk(entry) + "\n" + std::to_string(content.size()) + "\n" + content + "\n";
  }
  write_whole(archive_name, archive);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Plain line feeds, as the POSIX fakes write them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  arguments.assign(argv, argv + argc);
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG")) append_record(log);
  bool applier = fs::path(arguments[0]).filename() == "MENDO.EXE";
  std::cout << (applier ? "fake applier at work" : "fake archiver at work") << std::endl;
  if (applier && argc == 4) {
    apply_delta(argv[1], argv[2], argv[3]);
  } else if (argc >= 4 && argv[argc - 1][0] == '@') {
    pack(argv[argc - 2], argv[argc - 1] + 1);
  } else if (argc >= 3) {
    unpack(argv[argc - 1]);
  } else {
    fail("usage: OPTIONS ARCHIVE [@LIST], or OLD OUT DELTA");
  }
  return 0;
}
