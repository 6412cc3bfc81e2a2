// Small file helpers for tests. Failures are reported as test failures, never thrown.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Writes content as stored (no translation), creating missing parent directories.
void write_file(const std::filesystem::path& path, std::string_view content);

// The whole content as stored; "" (and a test failure) when the file cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes the content and makes the file executable.
void write_executable(const std::filesystem::path& path, std::string_view content);

// Gives the file execute permission for everybody.
void make_executable(const std::filesystem::path& path);

// The names in a directory (not recursive), sorted; empty when it does not exist.
std::vector<std::string> list_directory(const std::filesystem::path& dir);

}  // namespace testsupport
