// The resolver of many paths reads a directory for the first few names that do not exist as spelled
// and then once whole; every name must still resolve exactly as the one-path-at-a-time lookup
// does: an exact spelling first, otherwise the first spelling in byte order that equals it ignoring
// case, otherwise as spelled. Each entry is resolved by one resolver for all of them (most of
// them after the directory was read whole) and by a fresh resolver of its own (read for it alone).
#include <gtest/gtest.h>

#include "dos_paths.h"
#include "failure.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace standin_tests {
namespace {

namespace fs = std::filesystem;
using testsupport::write_file;

std::string normal(const fs::path& path) { return fs::absolute(path).lexically_normal().string(); }

TEST(PathResolver, ResolvesEveryEntryAsTheSingleLookupDoes) {
  testsupport::TempDir root;
  write_file(root / "One.TXT", "1");
  write_file(root / "kept.dat", "a");
  write_file(root / "Kept.Dat", "b");
  write_file(root / "KEPT.DAT", "c");
  write_file(root / "$odl$.wrk" / "readme.txt", "d");
  write_file(root / "$odl$.wrk" / "Sub" / "deep.txt", "e");
  write_file(root / "$odl$.wrk" / "123.456", "f");
  write_file(root / "1:Colon.txt", "f");  // a colon after a digit is no drive
  fs::create_directory(root / "Empty");
  const char* const entries[] = {
      "ONE.TXT", "one.txt", "One.TXT",                 // one spelling on disk
      "kept.dat", "Kept.Dat", "KEPT.DAT", "kEpT.dAt",  // exact, else the first in byte order
      "$ODL$.WRK\\README.TXT", "$odl$.wrk/readme.txt", "$ODL$.WRK\\\\README.TXT",
      "$ODL$.WRK\\SUB\\DEEP.TXT", "$odl$.wrk\\sub/Deep.Txt",
      "MISSING.TXT", "$ODL$.WRK\\MISSING.TXT", "NODIR\\X.TXT",  // as spelled
      "$ODL$.WRK\\123.456", "$ODL$.WRK\\$$$.$$$", "$$$.$$$",       // no letter: one spelling only
      "$ODL$.WRK\\", "$ODL$.WRK", "EMPTY", ".", "$ODL$.WRK\\..", ".\\ONE.TXT",
      "1:COLON.TXT", "1:colon.txt",
  };
  const fs::path before = fs::current_path();
  fs::current_path(root.path());
  standins::PathResolver resolver;
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(normal(resolver.host_path(entry)), normal(standins::host_path(entry)));
    standins::PathResolver fresh;
    EXPECT_EQ(normal(fresh.host_path(entry)), normal(standins::host_path(entry)));
  }
  EXPECT_THROW(resolver.host_path("C:\\ONE.TXT"), standins::Failure);
  EXPECT_THROW(resolver.host_path("c:ONE.TXT"), standins::Failure);
  fs::current_path(before);
}

}  // namespace
}  // namespace standin_tests
