// MENDO.EXE OLD OUT DELTA: writes OLD patched by the VCDIFF delta DELTA to OUT, by xdelta3.
// OLD is only read. OUT must not exist: xdelta3 writes into a private directory beside it and the
// result is moved to OUT only when xdelta3 succeeded, so a failure leaves no OUT.
//
// The two failures a user meets most get words the user can act on: a delta file that is no
// delta (a package already used, or damaged), and an old file that is not the one the delta was
// made from. Once xdelta3 has failed, the first is seen in the file's first bytes; the second
// only xdelta3 can tell, so its error stream is caught while it runs, and passed on as it is
// for any other failure.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <string>
#include <vector>

#include "dos_paths.h"
#include "failure.h"
#include "host_tool.h"
#include "interrupt_handling.h"
#include "place_file.h"
#include "private_dir.h"
#include "regular_file.h"
#include "standin_main.h"

using namespace standins;
namespace fs = std::filesystem;

namespace {

const char usage[] = "Usage: MENDO.EXE OLD OUT DELTA    write OLD patched by DELTA to OUT\n";

const HostTool xdelta3{"MENDO.EXE", "xdelta3", "xdelta3"};

// Every VCDIFF file begins with these three bytes and the version 0.
const char vcdiff_header[] = {'\xD6', '\xC3', '\xC4', '\0'};

// What xdelta3 says when the source does not match the delta.
const char* const wrong_source_reports[] = {"target window checksum mismatch", "source file too short"};
const char not_vcdiff_report[] = "not a VCDIFF input";

std::string last_component(const std::string& dos_path) {
  size_t separator = dos_path.find_last_of("\\/");
  return separator == std::string::npos ? dos_path : dos_path.substr(separator + 1);
}

[[noreturn]] void fail_not_a_delta(const std::string& dos_delta) {
  fail(last_component(dos_delta) + " is not a delta file (was the update package unpacked afresh?)");
}

bool begins_like_a_delta(const fs::path& delta) {
  int fd = open_regular_file(delta);
  if (fd < 0) return false;
  char start[sizeof vcdiff_header];
  bool read_all = read(fd, start, sizeof start) == static_cast<ssize_t>(sizeof start);
  close(fd);
  return read_all && std::equal(start, start + sizeof start, vcdiff_header);
}

std::string read_text(const fs::path& file) { return read_regular_file(file).value_or(""); }

// While it lives, the error stream (which a child inherits) goes into a file.
class ErrorStreamCaught {
 public:
  explicit ErrorStreamCaught(const fs::path& file) {
    std::fflush(stderr);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot create " + file.string());
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ < 0 || dup2(fd, STDERR_FILENO) < 0) {
      close(fd);
      fail("cannot catch the error stream of xdelta3");
    }
    close(fd);
  }
  ~ErrorStreamCaught() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  ErrorStreamCaught(const ErrorStreamCaught&) = delete;
  ErrorStreamCaught& operator=(const ErrorStreamCaught&) = delete;

 private:
  int saved_ = -1;
};

void run_xdelta3(const std::vector<std::string>& arguments, const PrivateDir& work,
                 const std::string& dos_old, const fs::path& delta, const std::string& dos_delta) {
  const fs::path said_file = work / "xdelta3.err";
  try {
    ErrorStreamCaught caught(said_file);
    run_host_tool(xdelta3, arguments, work.path());
  } catch (const Failure&) {
    if (!begins_like_a_delta(delta)) fail_not_a_delta(dos_delta);
    std::string said = read_text(said_file);
    for (const char* report : wrong_source_reports)
      if (said.find(report) != std::string::npos)
        fail("the old " + last_component(dos_old) + " is not the file this delta was made from");
    if (said.find(not_vcdiff_report) != std::string::npos) fail_not_a_delta(dos_delta);
    std::fputs(said.c_str(), stderr);
    throw;
  }
}

fs::path existing_file(PathResolver& resolver, const std::string& dos_path) {
  fs::path path = resolver.host_path(dos_path);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) fail("cannot open " + dos_path);
  return fs::absolute(path);
}

void patch(const std::string& dos_old, const std::string& dos_out, const std::string& dos_delta) {
  // The three names lie in one directory as a rule (the working directory): it is read once.
  PathResolver resolver;
  fs::path old_file = existing_file(resolver, dos_old);
  fs::path delta = existing_file(resolver, dos_delta);
  fs::path out = fs::absolute(resolver.host_path(dos_out));
  std::error_code error;
  if (fs::symlink_status(out, error).type() != fs::file_type::not_found)
    fail(dos_out + " exists already");

  PrivateDir work(out.parent_path());
  // -d decode; -q quiet; -D and -R: never start a program to decompress or recompress; no -f,
  // so xdelta3 itself refuses to write over anything.
  run_xdelta3({"-d", "-q", "-D", "-R", "-s", old_file.string(), delta.string(), (work / "out").string()},
              work, dos_old, delta, dos_delta);
  InterruptsHeld held;
  check_result_still_wanted(held);
  place_file(work / "out", out);
}

}  // namespace

int main(int argc, char** argv) {
  return run_standin("MENDO.EXE", usage, argc, argv, [](const Arguments& words) {
    if (!arguments_match(words, {"*", "*", "*"})) return false;
    patch(words[0], words[1], words[2]);
    return true;
  });
}
