#include "write_confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "failure.h"

// Rights that came after the oldest header this builds with.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace standins {
namespace {

// The rule set's attributes as the kernel knows them from ABI 6 on; an older kernel takes the
// longer form as long as the fields it does not know are zero.
struct RulesetAttributes {
  uint64_t handled_access_fs;
  uint64_t handled_access_net;  // not handled: the network stays as it is
  uint64_t scoped;
};

// Scopes (ABI 6): a confined process may neither signal nor reach through an abstract UNIX socket
// any process outside its own Landlock domain, that is, beyond the tool and what it starts.
constexpr uint64_t scope_abstract_unix_socket = 1ULL << 0;
constexpr uint64_t scope_signal = 1ULL << 1;

uint64_t scopes(int abi) { return abi >= 6 ? scope_abstract_unix_socket | scope_signal : 0; }

// Every right that changes the file system, as far as the kernel's ABI knows it. Reading,
// listing and executing are not handled, so they stay allowed.
uint64_t write_rights(int abi) {
  uint64_t rights = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                    LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                    LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                    LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;     // linking or renaming across directories
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_TRUNCATE;  // truncating without opening for writing
  return rights;
}

// The rights that apply to a file rather than to what lies beneath a directory.
uint64_t file_rights(int abi) {
  return write_rights(abi) & (LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_TRUNCATE);
}

void allow(int ruleset, const std::filesystem::path& path, uint64_t rights) {
  int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) fail("cannot confine the host tool: cannot open " + path.string());
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = fd;
  long added = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  int error = errno;
  close(fd);
  if (added != 0) fail("cannot confine the host tool: " + path.string() + ": " + std::strerror(error));
}

}  // namespace

int landlock_abi() {
  long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

WriteConfinement::WriteConfinement(const std::filesystem::path& writable_dir) : abi_(landlock_abi()) {
  if (abi_ == 0) return;
  RulesetAttributes attributes{};
  attributes.handled_access_fs = write_rights(abi_);
  attributes.scoped = scopes(abi_);
  long ruleset = syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
  if (ruleset < 0) fail(std::string("cannot confine the host tool: ") + std::strerror(errno));
  ruleset_ = static_cast<int>(ruleset);  // closed on exec: the kernel makes it close-on-exec
  try {
    if (!writable_dir.empty()) allow(ruleset_, writable_dir, write_rights(abi_));
    allow(ruleset_, "/dev/null", file_rights(abi_));
  } catch (...) {
    close(ruleset_);
    throw;
  }
}

WriteConfinement::~WriteConfinement() {
  if (ruleset_ >= 0) close(ruleset_);
}

bool WriteConfinement::apply() const noexcept {
  if (ruleset_ < 0) return true;
  // Required of an unprivileged process, and right anyway: nothing the tool starts gains rights.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(SYS_landlock_restrict_self, ruleset_, 0) == 0;
}

}  // namespace standins
