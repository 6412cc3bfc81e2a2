/*
 * Reads and writes whole files in binary mode, sets execute permission and lists directories, for
 * tests and the other support code.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace testsupport {

void write_file(const std::filesystem::path& path, std::string_view content) {
  // A bare file name has an empty parent path, and then there is no directory to create.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!stream) ADD_FAILURE() << "cannot write " << path;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

void make_executable(const std::filesystem::path& path) {
  using std::filesystem::perms;
  // With perm_options::add the bits are joined to those the file has, so its read and write
  // permissions stay.
  std::filesystem::permissions(path, perms::owner_exec | perms::group_exec | perms::others_exec,
                               std::filesystem::perm_options::add);
}

void write_executable(const std::filesystem::path& path, std::string_view content) {
  write_file(path, content);
  make_executable(path);
}

std::vector<std::string> list_directory(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // Given an error code, the iterator of a directory that cannot be opened equals the end
  // iterator, so the loop body never runs.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting lets tests compare the result with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testsupport
