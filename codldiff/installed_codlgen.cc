#include "codldiff/installed_codlgen.h"

namespace codldiff {

std::filesystem::path installed_codlgen(std::string& problem) {
  // The kernel's name for the running program: the file itself, whatever link or relative path
  // started it.
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    problem = "cannot tell where codldiff itself lies (/proc/self/exe: " + error.message() + ")";
    return {};
  }
  return (self.parent_path() / CODLDIFF_INSTALLED_CODLGEN).lexically_normal();
}

}  // namespace codldiff
