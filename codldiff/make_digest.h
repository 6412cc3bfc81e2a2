// The digest of a file, computed by the same code and with the same settings as codlgen's.
#pragma once

#include <filesystem>
#include <string>

namespace codldiff {

// Eight characters; empty when the file cannot be read in full.
std::string digest_of_file(const std::filesystem::path& file);

// The same; when the file cannot be read in full, empty and why in reason, as the system says
// it ("No such file or directory").
std::string digest_of_file(const std::filesystem::path& file, std::string& reason);

}  // namespace codldiff
