// A fake archiver and delta applier for end-to-end tests, installed as LHA.EXE, ARJ.EXE,
// PKZIP.EXE, PKUNZIP.EXE and MENDO.EXE. It logs its run in the record format of the shared fake
// program (FAKE_PROGRAM_LOG), writes one line to its standard output, and then does the job on
// plain files, in simple formats of its own:
//
//   archive: "FAKEARC\n", then for every member "<name>\n<size in bytes>\n<bytes>\n";
//   delta:   "FAKEDELTA\n", then the new version's bytes.
//
// Called as MENDO.EXE with OLD OUT DELTA it writes OUT from DELTA; OLD must exist and stays as it
// is. When FAKE_APPLIER_FAILS_ON names OLD, it writes part of OUT and exits 1 instead.
// A command line whose last word starts with "@" packs: the word before it is the archive to
// create, the list file names one member per line (CR LF or LF), as a DOS-style path relative to
// the current directory; each member is stored under the name its file has on disk. Any other
// command line unpacks: its last word is the archive, every member goes into the current
// directory. DOS-style paths are resolved as the system resolves them ("\" or "/" separate, each
// component matched without regard to case). When FAKE_LIST_COPY names a file, the list file's
// bytes are copied there, exactly as the fake saw them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_log_format.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> arguments;

[[noreturn]] void fail(const std::string& why) {
  std::cerr << "fake archiver: " << why << "\n";
  std::exit(2);
}

std::string link_target(const char* link) {
  std::error_code error;
  fs::path target = fs::read_symlink(link, error);
  return error ? std::string("?") : target.string();
}

bool has_controlling_terminal() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void append_record(const char* log) {
  using testsupport::escape_log_value;
  std::ofstream stream(log, std::ios::app);
  std::string program = link_target("/proc/self/exe");
  stream << "run=" << escape_log_value(fs::path(program).filename()) << "\n";
  stream << "program=" << escape_log_value(program) << "\n";
  for (const std::string& arg : arguments) stream << "arg=" << escape_log_value(arg) << "\n";
  std::error_code error;
  stream << "cwd=" << escape_log_value(fs::current_path(error).string()) << "\n";
  stream << "stdout=" << escape_log_value(link_target("/proc/self/fd/1")) << "\n";
  stream << "terminal=" << (has_controlling_terminal() ? "yes" : "no") << "\n";
  stream << "end\n";
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The entry of dir spelled like component: an exact match first, else the first match in byte
// order without regard to case, else the component as spelled.
fs::path match_component(const fs::path& dir, const std::string& component) {
  if (component == "." || component == ".." || fs::exists(dir / component)) return dir / component;
  std::vector<std::string> matches;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir.empty() ? "." : dir, error)) {
    std::string name = entry.path().filename().string();
    if (upper(name) == upper(component)) matches.push_back(name);
  }
  if (matches.empty()) return dir / component;
  return dir / *std::min_element(matches.begin(), matches.end());
}

fs::path host_path(const std::string& dos_path) {
  fs::path result = (!dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/')) ? "/" : "";
  std::string component;
  for (char c : dos_path + "\\") {
    if (c == '\\' || c == '/') {
      if (!component.empty()) result = match_component(result, component);
      component.clear();
    } else {
      component += c;
    }
  }
  return result;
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
  std::istringstream archive(read_whole(host_path(archive_name)));
  std::string line;
  if (!std::getline(archive, line) || line != "FAKEARC") fail("not an archive: " + archive_name);
  std::string name, size_text;
  while (std::getline(archive, name) && std::getline(archive, size_text)) {
    std::string content(std::stoul(size_text), '\0');
    archive.read(content.data(), static_cast<std::streamsize>(content.size()));
    archive.ignore(1);
    if (name.find('/') != std::string::npos) fail("member with a path: " + name);
    write_whole(name, content);
  }
}

void apply_delta(const std::string& old_name, const std::string& out_name,
                 const std::string& delta_name) {
  if (!fs::is_regular_file(host_path(old_name))) fail("no old version " + old_name);
  const std::string header = "FAKEDELTA\n";
  std::string delta = read_whole(host_path(delta_name));
  if (delta.compare(0, header.size(), header) != 0) fail("not a delta: " + delta_name);
  const char* fails_on = std::getenv("FAKE_APPLIER_FAILS_ON");
  if (fails_on && old_name == fails_on) {
    write_whole(host_path(out_name), delta.substr(header.size(), 1));
    fail("told to fail on " + old_name);
  }
  write_whole(host_path(out_name), delta.substr(header.size()));
}

void pack(const std::string& archive_name, const std::string& list_name) {
  std::string list = read_whole(host_path(list_name));
  if (const char* copy = std::getenv("FAKE_LIST_COPY")) write_whole(copy, list);
  std::string archive = "FAKEARC\n";
  std::istringstream entries(list);
  std::string entry;
  while (std::getline(entries, entry)) {
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    fs::path member = host_path(entry);
    if (!fs::is_regular_file(member)) fail("no such member file: " + entry);
    std::string content = read_whole(member);
    archive += member.filename().string() + "\n" + std::to_string(content.size()) + "\n" + content + "\n";
  }
  write_whole(host_path(archive_name), archive);
}

}  // namespace

int main(int argc, char* argv[]) {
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
