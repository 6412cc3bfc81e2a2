/*
 * Reads a descriptions file into a map keyed by upper-cased member name, and shortens descriptions
 * to a width in bytes. A bad line is refused with its number and reading goes on, so one run
 * reports all of them.
 */
#include "make_descriptions.h"

#include <optional>
#include <sstream>

#include "platform/ascii_case.h"
#include "regular_files.h"

namespace codldiff {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool has_control_character(const std::string& text) {
  // The cast keeps the bytes of UTF-8 characters, 0x80 and above, from turning negative where char
  // is signed and so passing for control characters.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

std::string trimmed(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string description_key(const std::string& name) {
  std::string key = name;
  for (char& c : key) c = ascii_upper(c);
  return key;
}

Descriptions read_descriptions(const std::filesystem::path& file, Refusals& refusals) {
  Descriptions descriptions;
  std::string reason;
  std::optional<std::string> text = read_whole_file(file, reason);
  if (!text) {
    refusals.add("descriptions: cannot read " + file.string() + ": " + reason);
    return descriptions;
  }
  std::istringstream in(*text);
  std::string line;
  // The number goes up for skipped blank lines too, so it matches what an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string text = trimmed(line);
    if (text.empty()) continue;
    std::string where = "descriptions: line " + std::to_string(number) + ": ";
    size_t end_of_name = 0;
    while (end_of_name < text.size() && !is_blank(text[end_of_name])) ++end_of_name;
    std::string name = text.substr(0, end_of_name);
    // A line with only a name gives an empty description, which is stored like any other.
    std::string description = trimmed(text.substr(end_of_name));
    if (has_control_character(description))
      refusals.add(where + "the description of " + name + " holds a control character");
    else if (!descriptions.emplace(description_key(name), description).second)
      refusals.add(where + "a second description of " + name);
  }
  return descriptions;
}

std::string cut_description(const std::string& description, size_t width) {
  if (description.size() <= width) return description;
  // Steps back while the cut would fall inside a character. With width 4 and "abcé" (5 bytes),
  // byte 4 continues the é, so end becomes 3 and "abc" remains.
  size_t end = width;
  while (end > 0 && is_utf8_continuation(description[end])) --end;
  return trimmed(description.substr(0, end));
}

}  // namespace codldiff
