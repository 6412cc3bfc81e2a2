// Defects found by the hardening work, each shown end to end.
#include <gtest/gtest.h>

#include "support/update_package.h"

namespace hardening {

using namespace update_package;
namespace {

using testsupport::describe;

class Defect : public UpdatePackageTest {};

// A changed or added member named like the response file (in any case) lives in the starting
// directory, where the response file is written: it would be overwritten, packed with the
// response file's content and deleted at exit. Such a name is refused before anything changes.
TEST_F(Defect, AMemberNamedLikeTheResponseFileIsRefused) {
  for (const char* marker : {"+", "*"}) {
    for (const char* name : {"codlgen.rsp", "CODLGEN.RSP"}) {
      SCOPED_TRACE(std::string(marker) + " " + name);
      fresh_root("case");
      Package package = package_with_two_deltas();
      package.ndx_lines.push_back(std::string(marker) + " " + name);
      const std::string content = "a member of the collection\n";
      package.new_members.push_back({name, content});
      package.start_files.push_back({name, *marker == '*' ? fake_delta(content) : content});
      if (*marker == '*') package.old_members.push_back({name, "its first edition\n"});
      write_package(package);
      Snapshot before = snapshot(root());
      testsupport::RunResult result = run_standard();
      EXPECT_EQ(result.exit_code, 255) << describe(result);
      EXPECT_EQ(error_lines(result), std::vector<std::string>{std::string("Error: Invalid member name ") + name})
          << describe(result);
      EXPECT_EQ(changed_entries(before, snapshot(root())), std::vector<std::string>{});
    }
  }
}

// A "codlgen.rsp" in the starting directory that is a symbolic link (an update package unpacked
// with its links, or one planted there) would lead the response file's write outside the
// starting directory: into the file it names, or into a new file where it dangles. The response
// file is never written through a link; the run fails to open it instead.
TEST_F(Defect, TheResponseFileIsNeverWrittenThroughALink) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    fresh_root("case");
    write_package(package_with_two_deltas());
    fs::path victim = root() / "outside" / "victim";
    fs::create_directories(victim.parent_path());
    if (!dangling) testsupport::write_file(victim, "precious\n");
    fs::create_symlink(victim, start() / "codlgen.rsp");
    testsupport::RunResult result = run_standard();
    EXPECT_EQ(result.exit_code, 255) << describe(result);
    EXPECT_EQ(last_error_line(result), "Error: Can't open file codlgen.rsp") << describe(result);
    if (dangling)
      EXPECT_FALSE(fs::exists(victim));
    else
      EXPECT_EQ(testsupport::read_file(victim), "precious\n");
    EXPECT_FALSE(fs::exists(start() / "CODL2.ZIP"));
  }
}

}  // namespace
}  // namespace hardening
