// MENDO.EXE OLD OUT DELTA: writes OLD patched by the VCDIFF delta DELTA to OUT, by xdelta3.
// OLD is only read. OUT must not exist: xdelta3 writes the result to its standard output, a file
// that has no name yet (result_file.h), and may change nothing on disk itself; the file becomes
// OUT only when xdelta3 succeeded, so a failure leaves no OUT.
//
// The failures a user meets most get words the user can act on, and say no more than is known.
// A delta file that is no delta (a package already used, or damaged) is seen in its first bytes;
// the rest only xdelta3 can tell, from what it says when it fails. An old file shorter than the
// delta reads is the wrong old file; a rebuilt file whose checksum is wrong may come from a damaged
// delta as well as from a wrong old file, since the checksum covers the result only; a delta that
// ends before its first complete window, or that xdelta3 finds malformed, is cut short or damaged.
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
#include "regular_file.h"
#include "result_file.h"
#include "standin_main.h"

using namespace standins;
namespace fs = std::filesystem;

namespace {

const char usage[] = "Usage: MENDO.EXE OLD OUT DELTA    write OLD patched by DELTA to OUT\n";

const HostTool xdelta3{"MENDO.EXE", "xdelta3", "xdelta3"};

// Every VCDIFF file begins with these three bytes and the version 0.
const char vcdiff_header[] = {'\xD6', '\xC3', '\xC4', '\0'};

// What xdelta3 says, by what it means.
const char source_too_short_report[] = "source file too short";
const char checksum_report[] = "target window checksum mismatch";
const char not_vcdiff_report[] = "not a VCDIFF input";
// A delta that ends too soon, one whose fields make no sense (the decoder's verdict on its input),
// one whose compressed sections do not decompress.
const char* const damaged_delta_reports[] = {"nothing to output", "XD3_INVALID_INPUT", "decoding error",
                                             "decoder finished with unused input"};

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

// Fails with what xdelta3's failure means.
[[noreturn]] void fail_patch(const HostToolOutcome& outcome, const std::string& dos_old, const fs::path& delta,
                             const std::string& dos_delta) {
  if (!begins_like_a_delta(delta)) fail_not_a_delta(dos_delta);
  const std::string& said = outcome.output;
  std::string old_name = last_component(dos_old), delta_name = last_component(dos_delta);
  if (said.find(source_too_short_report) != std::string::npos)
    fail("the old " + old_name + " is not the file this delta was made from");
  if (said.find(checksum_report) != std::string::npos)
    fail("the delta " + delta_name + " does not rebuild " + old_name + ": the delta is damaged, or the old " +
         old_name + " is not the one it was made from");
  if (said.find(not_vcdiff_report) != std::string::npos) fail_not_a_delta(dos_delta);
  for (const char* report : damaged_delta_reports)
    if (said.find(report) != std::string::npos) fail("the delta " + delta_name + " is cut short or damaged");
  fail(describe_failure(xdelta3, outcome));
}

fs::path existing_file(PathResolver& resolver, const std::string& dos_path) {
  fs::path path = resolver.host_path(dos_path);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) fail("cannot open " + dos_path);
  return fs::absolute(path);
}

void patch(const std::string& dos_old, const std::string& dos_out, const std::string& dos_delta) {
  // The three names lie in one directory as a rule (the working directory): one resolver, so that
  // the directory is resolved once and a name spelled as on disk costs one look at it.
  PathResolver resolver;
  fs::path old_file = existing_file(resolver, dos_old);
  fs::path delta = existing_file(resolver, dos_delta);
  fs::path out = fs::absolute(resolver.host_path(dos_out));
  std::error_code error;
  if (fs::symlink_status(out, error).type() != fs::file_type::not_found)
    fail(dos_out + " exists already");

  ResultFile result(out.parent_path());
  // -d decode; -c: the result on standard output, which is the result file; -q quiet; -D and -R:
  // never start a program to decompress or recompress.
  HostToolOutcome outcome = run_host_tool_for_outcome(
      xdelta3, {"-d", "-c", "-q", "-D", "-R", "-s", old_file.string(), delta.string()},
      HostToolRun{out.parent_path(), {}, result.fd()});
  if (!outcome.succeeded) fail_patch(outcome, dos_old, delta, dos_delta);
  InterruptsHeld held;
  check_result_still_wanted(held);
  result.place_as(out);
}

}  // namespace

int main(int argc, char** argv) {
  return run_standin("MENDO.EXE", usage, argc, argv, [](const Arguments& words) {
    if (!arguments_match(words, {"*", "*", "*"})) return false;
    patch(words[0], words[1], words[2]);
    return true;
  });
}
