#include "member_checks.h"

#include <sstream>

#include "dos_paths.h"
#include "failure.h"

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

bool has_drive(const std::string& name) {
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

}  // namespace

std::string member_problem(const Member& member) {
  const std::string& name = member.name;
  if (name.empty()) return "has no name";
  if (is_separator(name[0]) || has_drive(name)) return "is an absolute path";
  if (holds_parent_step(name)) return "leads out of the directory (\"..\")";
  if (member.kind != MemberKind::regular) return kind_problem(member.kind);
  std::string last = last_component(name);
  if (last.empty() || last == ".") return "is a directory";
  return "";
}

void check_members(const std::vector<Member>& members) {
  for (size_t i = 0; i < members.size(); ++i) {
    std::string problem = member_problem(members[i]);
    if (!problem.empty()) fail("refusing member " + members[i].name + ": it " + problem);
    std::string last = last_component(members[i].name);
    for (size_t j = 0; j < i; ++j) {
      if (same_name_ignoring_case(last, last_component(members[j].name)))
        fail("refusing members " + members[j].name + " and " + members[i].name +
             ": they unpack to the same name");
    }
  }
}

}  // namespace standins
