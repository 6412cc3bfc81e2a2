/*
 * Builds a program file out of sight and gives it its name as the last step. The bytes go through
 * write_all to a temporary file in the target's directory, then come the mode, the sync, the close
 * and take_name. The first step to fail sets the error text, which stops the naming and has the
 * temporary file removed.
 */
#include "codldiff/new_program_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace codldiff {
namespace fs = std::filesystem;

namespace {

std::string system_reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// The mask can be read only by setting it, so it is set to 0 and put straight back. A mask of 022
// gives 0755.
mode_t program_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0777 & ~mask;
}

bool write_all(int fd, const ProgramImage& image) {
  size_t done = 0;
  while (done < image.size()) {
    // A write may take fewer bytes than asked, so each round goes on from done.
    ssize_t written = write(fd, image.data() + done, image.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Gives the temporary file its name unless that name exists; link and unlink where the file
// system cannot rename without replacing.
bool take_name(const fs::path& temporary, const fs::path& file) {
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // These two errors mean that the flag or the call is not supported. Other errors, EEXIST among
  // them, are final and stay in errno for the caller's message.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // link also fails when the name exists, so the fallback replaces nothing either.
  if (link(temporary.c_str(), file.c_str()) != 0) return false;
  unlink(temporary.c_str());
  return true;
}

}  // namespace

std::string write_new_program_file(const fs::path& file, const ProgramImage& image) {
  struct stat existing {};
  // lstat does not follow links, so a dangling symbolic link counts as an existing entry too.
  if (lstat(file.c_str(), &existing) == 0) return file.string() + " exists: give a new name";
  if (errno != ENOENT) return system_reason("cannot use " + file.string());
  fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::string pattern = (dir / ".codldiff-XXXXXX").string();
  // mkstemp puts the chosen name into pattern and creates the file for its owner alone, hence the
  // fchmod below.
  int fd = mkstemp(pattern.data());
  if (fd < 0) return system_reason("cannot write in " + dir.string());
  fs::path temporary = pattern;
  std::string error;
  if (!write_all(fd, image) || fchmod(fd, program_mode()) != 0 || fsync(fd) != 0)
    error = system_reason("cannot write " + file.string());
  if (close(fd) != 0 && error.empty()) error = system_reason("cannot write " + file.string());
  if (error.empty() && !take_name(temporary, file))
    error = errno == EEXIST ? file.string() + " exists: give a new name"
                            : system_reason("cannot write " + file.string());
  if (!error.empty()) unlink(temporary.c_str());
  return error;
}

}  // namespace codldiff
