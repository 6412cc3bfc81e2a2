// The fake archive and delta formats: what the fake tool packs, unpacks and applies, and what the
// end-to-end tests build their packages from and read the new archive with.
//
//   archive: "FAKEARC\n", then for every member "<name>\n<size in bytes>\n<bytes>\n";
//   delta:   "FAKEDELTA\n", then the new version's bytes.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

struct Member {
  std::string name;
  std::string content;
};

inline bool operator==(const Member& a, const Member& b) {
  return a.name == b.name && a.content == b.content;
}

inline std::ostream& operator<<(std::ostream& out, const Member& member) {
  return out << member.name << " (" << member.content.size() << " bytes)";
}

std::string fake_archive(const std::vector<Member>& members);

// The members of a fake archive; nothing when the bytes do not begin like one.
std::optional<std::vector<Member>> read_fake_archive(const std::string& bytes);

// What the fake applier turns into new_content.
std::string fake_delta(const std::string& new_content);

// The new version a fake delta holds; nothing when the bytes are no fake delta.
std::optional<std::string> read_fake_delta(const std::string& bytes);

}  // namespace testsupport
