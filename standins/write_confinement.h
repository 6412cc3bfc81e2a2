// Confining a host tool with the kernel (Landlock): once applied, the process and every program
// it starts may create, write, rename and remove files only beneath one directory, and write to
// /dev/null; reading stays allowed everywhere. Where the kernel offers scopes (ABI 6), they can
// neither send a signal to nor connect through an abstract UNIX socket with any process beyond
// themselves. The rule set is built by the stand-in before it starts the tool and applied by the
// child between fork and exec. On a kernel without Landlock nothing is confined and the header
// checks are the only wall.
#pragma once

#include <filesystem>

namespace standins {

class WriteConfinement {
 public:
  // A Failure when the kernel offers Landlock and the rules cannot be made. An empty writable_dir:
  // nothing may be changed but /dev/null (the process writes through descriptors it was given).
  explicit WriteConfinement(const std::filesystem::path& writable_dir);
  ~WriteConfinement();
  WriteConfinement(const WriteConfinement&) = delete;
  WriteConfinement& operator=(const WriteConfinement&) = delete;

  // The Landlock ABI version in use; 0 when the kernel has none.
  int abi() const { return abi_; }

  // Restricts the calling process; only system calls, so it is safe in a child made by vfork.
  // False when the kernel refused (the child must then not run the tool).
  bool apply() const noexcept;

 private:
  int abi_ = 0;
  int ruleset_ = -1;
};

// The Landlock ABI version the kernel offers, 0 when none.
int landlock_abi();

}  // namespace standins
