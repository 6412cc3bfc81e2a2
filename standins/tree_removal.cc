#include "tree_removal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "directory_reading.h"

namespace standins {
namespace {

int open_directory_at(int dir, const char* name) {
  return openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// What became of one pass over a directory's entries.
struct Pass {
  bool failed = false;   // an entry could not be removed
  bool removed = false;  // some entry was removed
  int full_child = -1;   // a subdirectory that still holds entries, opened
};

// Removes one entry of dir; a subdirectory that is not empty is opened instead, for the caller to
// descend into.
void remove_entry(int dir, const char* name, Pass& pass) {
  if (unlinkat(dir, name, 0) == 0 || errno == ENOENT) {
    pass.removed = true;
    return;
  }
  if (errno != EISDIR && errno != EPERM) {
    pass.failed = true;
    return;
  }
  if (unlinkat(dir, name, AT_REMOVEDIR) == 0) {
    pass.removed = true;
    return;
  }
  if (errno != ENOTEMPTY && errno != EEXIST) {
    pass.failed = true;
    return;
  }
  // A directory, so the permissions may be changed through its name.
  (void)!fchmodat(dir, name, S_IRWXU, 0);
  pass.full_child = open_directory_at(dir, name);
  if (pass.full_child < 0) pass.failed = true;
}

// Reads the directory from its start and removes what it can, until it meets a subdirectory that
// is not empty.
Pass remove_entries(int dir) {
  Pass pass;
  (void)!fchmod(dir, S_IRWXU);
  if (lseek(dir, 0, SEEK_SET) < 0) {
    pass.failed = true;
    return pass;
  }
  bool read = visit_entries(dir, [&](const char* name) {
    remove_entry(dir, name, pass);
    return !pass.failed && pass.full_child < 0;
  });
  if (!read) pass.failed = true;
  return pass;
}

// Empties the tree below root without recursion: descends into the first directory that is not
// empty, and climbs back through ".." once a directory is empty, where the next pass removes it.
bool empty_tree(int root) {
  int dir = root;
  int depth = 0;
  for (;;) {
    Pass pass = remove_entries(dir);
    if (pass.failed) break;
    if (pass.full_child >= 0) {
      if (dir != root) close(dir);
      dir = pass.full_child;
      ++depth;
      continue;
    }
    // A pass that removed something looks again: removing entries while reading may skip some.
    if (pass.removed) continue;
    if (depth == 0) return true;
    int parent = open_directory_at(dir, "..");
    close(dir);
    dir = parent;
    --depth;
    if (dir < 0) return false;
    if (depth == 0) {
      close(dir);
      dir = root;
    }
  }
  if (dir != root) close(dir);
  return false;
}

}  // namespace

bool remove_tree(const char* path) noexcept {
  int root = open_directory_at(AT_FDCWD, path);
  if (root < 0 && errno == EACCES) {
    (void)!chmod(path, S_IRWXU);
    root = open_directory_at(AT_FDCWD, path);
  }
  if (root < 0) return errno == ENOENT;
  bool emptied = empty_tree(root);
  close(root);
  return emptied && (rmdir(path) == 0 || errno == ENOENT);
}

}  // namespace standins
