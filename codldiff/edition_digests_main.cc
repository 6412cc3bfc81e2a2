// edition_digests DIR: what the build needs of the three index files of an edition directory,
// found there as codlgen finds them, for the settings of codlgen built for it, one "KEY VALUE"
// line each:
//   ndx DIGEST, old DIGEST, new DIGEST   the digests under this build's digest settings
//   listed DIGEST                        what codlings.new records for codlings.ndx (the line is
//                                        "listed" alone when it lists none)
//   tag TAG                              the first line of codlings.new
// Exit status 1, with the reason on the error stream, when a file is missing or cannot be read in
// full.
#include <cstdio>

#include "codldiff/package_index.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: edition_digests DIR\n", stderr);
    return 2;
  }
  std::string problem;
  std::optional<codldiff::PackageIndex> index = codldiff::read_package_index(argv[1], problem);
  if (!index) {
    std::fprintf(stderr, "edition_digests: %s\n", problem.c_str());
    return 1;
  }
  std::printf("ndx %s\nold %s\nnew %s\n", index->ndx_digest.c_str(), index->old_digest.c_str(),
              index->new_digest.c_str());
  if (index->listed_ndx_digest)
    std::printf("listed %s\n", index->listed_ndx_digest->c_str());
  else
    std::printf("listed\n");
  std::printf("tag %s\n", index->new_tag.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
