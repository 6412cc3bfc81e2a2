// What the three header-reader targets check on every input: the reader and the member checks
// end with a member list or a refusal, never a crash, an exception of another kind or a read past
// the input (the bytes lie in a buffer of exactly their size, under AddressSanitizer); an archive
// they accept holds at least one member; and every member they accept is written by the host tool
// under a bare DOS file name, its last component.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "archive_members.h"
#include "dos_paths.h"
#include "failure.h"
#include "member_checks.h"

namespace fuzzing {

[[noreturn]] inline void member_finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

inline bool is_bare_dos_name(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

inline void check_reader(standins::ArchiveFormat format, const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> exact(new char[size]);
  if (size != 0) std::copy(data, data + size, exact.get());
  standins::ArchiveInput input(std::string_view(exact.get(), size));
  try {
    std::vector<standins::Member> members = standins::list_members(format, input);
    standins::check_members(members, "FUZZED");
    if (members.empty()) member_finding("an archive without members accepted");
    for (const standins::Member& member : members) {
      std::string last = standins::last_component(member.name);
      if (!is_bare_dos_name(last)) member_finding("accepted member " + member.name);
      if (member.written_name != last) member_finding("accepted member " + member.name + " written as " + member.written_name);
      if (member.encrypted) member_finding("accepted encrypted member " + member.name);
    }
  } catch (const standins::Failure& failure) {
    if (failure.message.empty()) member_finding("a refusal without a message");
  }
}

}  // namespace fuzzing
