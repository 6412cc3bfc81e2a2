#include "member_checks.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "dos_paths.h"
#include "failure.h"
#include "platform/ascii_case.h"
#include "shared/dos_names.h"

namespace standins {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool holds_parent_step(const std::string& name) {
  std::string normalized = name;
  for (char& c : normalized)
    if (c == '\\') c = '/';
  std::stringstream parts(normalized);
  std::string component;
  while (std::getline(parts, component, '/'))
    if (component == "..") return true;
  return false;
}

// "C:..." on DOS names a file on drive C, wherever the current directory is.
bool has_drive(const std::string& name) {
  return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

// A ':' before the first separator, other than a drive's: a device or stream name elsewhere, and
// in no DOS name.
bool first_component_holds_colon(const std::string& name) {
  size_t first_end = name.find_first_of("/\\");
  return name.substr(0, first_end).find(':') != std::string::npos;
}

const char* kind_problem(MemberKind kind) {
  switch (kind) {
    case MemberKind::regular:
      return "";
    case MemberKind::directory:
      return "is a directory";
    case MemberKind::link:
      return "is a symbolic link";
    case MemberKind::other:
      return "is not a regular file";
  }
  return "is not a regular file";
}

[[noreturn]] void refuse(const std::string& what) { fail("refusing archive: " + what); }

}  // namespace

std::string member_problem(const Member& member) {
  const std::string& name = member.name;
  if (name.empty()) return "has no name";
  if (is_separator(name[0])) return "is an absolute path";
  if (has_drive(name)) return "begins with a drive (\"" + name.substr(0, 2) + "\")";
  if (holds_parent_step(name)) return "leads out of the directory (\"..\")";
  if (first_component_holds_colon(name)) return "is not a DOS file name";
  if (member.kind != MemberKind::regular) return kind_problem(member.kind);
  std::string last = last_component(name);
  if (last.empty() || last == ".") return "is a directory";
  if (member.encrypted) return "is encrypted";
  // The host tool writes the member where its own reading of the header says; that must be the
  // bare last component that every check here is about.
  if (member.written_name != last) return "would be unpacked as " + member.written_name;
  if (!is_unpackable_name(last)) return "is not a DOS file name";
  return "";
}

std::string folded_name(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = ascii_upper(c);
  return folded;
}

void check_members(const std::vector<Member>& members, const std::string& archive_name) {
#ifdef CODLGEN_TEST_ONLY_NO_MEMBER_CHECKS
  // The test-only build that shows the kernel's confinement on its own.
  return;
#endif
  // An archive with nothing to unpack is no old edition, whatever the tool would make of it.
  if (members.empty()) refuse(archive_name + " holds no members");
  for (const Member& member : members) {
    std::string problem = member_problem(member);
    if (!problem.empty()) refuse(member.name + " " + problem);
  }
  std::vector<std::pair<std::string, size_t>> names;
  names.reserve(members.size());
  for (size_t i = 0; i < members.size(); ++i) names.emplace_back(folded_name(last_component(members[i].name)), i);
  std::sort(names.begin(), names.end());
  // Of each run of equal names the first two in stored order; of those pairs, the one whose
  // second member comes first.
  size_t first = 0, second = members.size();
  for (size_t i = 1; i < names.size(); ++i) {
    if (names[i].first == names[i - 1].first && (i < 2 || names[i - 2].first != names[i].first) &&
        names[i].second < second) {
      first = names[i - 1].second;
      second = names[i].second;
    }
  }
  if (second < members.size())
    refuse(members[first].name + " and " + members[second].name + " unpack to the same name");
}

}  // namespace standins
