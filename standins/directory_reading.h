// Reading a directory's entries with the system call alone, into a fixed buffer, for code that
// must not allocate memory (the interrupt handler and what it calls).
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace standins {

// Calls visit(name) for every entry of the open directory from its current position on, "." and
// ".." left out, until visit returns false. False when the directory could not be read.
template <typename Visit>
bool visit_entries(int dir, Visit visit) noexcept {
  struct Entry {  // as getdents64 lays it out
    uint64_t inode;
    int64_t next_offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[2048];
  for (;;) {
    long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got == 0;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
      at += entry->length;
      const char* name = entry->name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      if (!visit(name)) return true;
    }
  }
}

}  // namespace standins
