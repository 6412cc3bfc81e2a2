// Writes the header shapes of the table tests as the seed corpus of the three header-reader fuzz
// targets: write_header_seeds DIR makes DIR/lzh_members, DIR/arj_members and DIR/zip_members,
// which must not exist yet.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "header_shapes.h"

namespace fs = std::filesystem;

namespace {

std::string file_name(const char* label) {
  std::string name;
  for (const char* c = label; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

// False when two labels give the same file name, which would lose a seed.
bool write_shapes(const fs::path& dir, const std::vector<standin_tests::HeaderShape>& shapes) {
  fs::create_directories(dir);
  for (const auto& shape : shapes) {
    fs::path seed = dir / file_name(shape.label);
    if (fs::exists(seed)) {
      std::fprintf(stderr, "write_header_seeds: %s is written twice\n", seed.c_str());
      return false;
    }
    std::ofstream out(seed, std::ios::binary);
    out << shape.bytes;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: write_header_seeds DIR\n", stderr);
    return 2;
  }
  fs::path dir = argv[1];
  bool written = write_shapes(dir / "lzh_members", standin_tests::lzh_shapes()) &&
                 write_shapes(dir / "arj_members", standin_tests::arj_shapes()) &&
                 write_shapes(dir / "zip_members", standin_tests::zip_shapes());
  return written ? 0 : 1;
}
