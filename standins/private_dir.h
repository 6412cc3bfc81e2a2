// A directory of the stand-in's own, made fresh inside a given directory and removed with all it
// holds when the stand-in is done with it, whatever the outcome; an interrupt removes it too
// (interrupt_handling.h).
#pragma once

#include <filesystem>

namespace standins {

class PrivateDir {
 public:
  explicit PrivateDir(const std::filesystem::path& parent);
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace standins
