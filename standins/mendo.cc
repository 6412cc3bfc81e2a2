// MENDO.EXE OLD OUT DELTA: writes OLD patched by the VCDIFF delta DELTA to OUT, by xdelta3.
// OLD is only read. OUT must not exist: xdelta3 writes into a private directory beside it and the
// result is moved to OUT only when xdelta3 succeeded, so a failure leaves no OUT.
#include <filesystem>

#include "dos_paths.h"
#include "failure.h"
#include "host_tool.h"
#include "place_file.h"
#include "private_dir.h"
#include "standin_main.h"

using namespace standins;
namespace fs = std::filesystem;

namespace {

const char usage[] = "Usage: MENDO.EXE OLD OUT DELTA    write OLD patched by DELTA to OUT\n";

const HostTool xdelta3{"MENDO.EXE", "xdelta3", "xdelta3"};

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
  run_host_tool(xdelta3,
                {"-d", "-q", "-D", "-R", "-s", old_file.string(), delta.string(), (work / "out").string()},
                work.path());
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
