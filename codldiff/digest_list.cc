/*
 * Joins a digest and a file name into one line of a digest list, and takes such a line apart again
 * with the same separator.
 */
#include "codldiff/digest_list.h"

namespace codldiff {
namespace {

constexpr size_t DIGEST_LENGTH = 8;
constexpr const char* SEPARATOR = "  ";

bool is_digest(const std::string& text) {
  if (text.size() != DIGEST_LENGTH) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

std::string digest_line(const std::string& digest, const std::string& name) {
  return digest + SEPARATOR + name;
}

std::optional<DigestLine> parse_digest_line(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t name_at = DIGEST_LENGTH + 2;
  // The name starts at offset 8 + 2 = 10, so a line of ten characters or fewer has none. The size
  // test comes first because compare throws when its offset lies past the end.
  if (line.size() <= name_at || line.compare(DIGEST_LENGTH, 2, SEPARATOR) != 0) return std::nullopt;
  DigestLine entry{line.substr(0, DIGEST_LENGTH), line.substr(name_at)};
  if (!is_digest(entry.digest)) return std::nullopt;
  return entry;
}

}  // namespace codldiff
