/*
 * Writes and reads two simple formats, each marked by a header line. Each reader checks its header
 * before it parses, and gives nullopt when the header is missing.
 */
#include "support/fake_formats.h"

#include <sstream>

namespace testsupport {

namespace {

const std::string ARCHIVE_HEADER = "FAKEARC\n";
const std::string DELTA_HEADER = "FAKEDELTA\n";

bool starts_with(const std::string& bytes, const std::string& header) {
  return bytes.compare(0, header.size(), header) == 0;
}

}  // namespace

std::string fake_archive(const std::vector<Member>& members) {
  std::string bytes = ARCHIVE_HEADER;
  for (const Member& member : members)
    bytes += member.name + "\n" + std::to_string(member.content.size()) + "\n" + member.content + "\n";
  return bytes;
}

std::optional<std::vector<Member>> read_fake_archive(const std::string& bytes) {
  if (!starts_with(bytes, ARCHIVE_HEADER)) return std::nullopt;
  std::vector<Member> members;
  std::istringstream archive(bytes.substr(ARCHIVE_HEADER.size()));
  std::string name, size;
  while (std::getline(archive, name) && std::getline(archive, size)) {
    // The content is taken by its byte count, so it may hold line feeds itself: "a\n3\nx\ny\n" is
    // the member "a" with the three bytes x, line feed, y.
    std::string content(std::stoul(size), '\0');
    archive.read(content.data(), static_cast<std::streamsize>(content.size()));
    // Skips the line feed that fake_archive puts after the content; otherwise it would be read as
    // an empty next name.
    archive.ignore(1);
    members.push_back({name, content});
  }
  return members;
}

std::string fake_delta(const std::string& new_content) { return DELTA_HEADER + new_content; }

std::optional<std::string> read_fake_delta(const std::string& bytes) {
  if (!starts_with(bytes, DELTA_HEADER)) return std::nullopt;
  return bytes.substr(DELTA_HEADER.size());
}

}  // namespace testsupport
