#include "dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <limits.h>

#include <sstream>

#include "failure.h"
#include "member_checks.h"
#include "regular_file.h"
#include "platform/ascii_case.h"
#include "platform/dos_lookup.h"
#include "platform/platform.h"

namespace standins {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Paths whose last component the listing cannot stand for: a drive, which names nothing here;
// no last component at all (a trailing separator); "." and "..".
bool needs_whole_resolution(const std::string& dos_path, const std::string& last) {
  bool drive = platform::has_drive_prefix(dos_path.c_str());
  return drive || last.empty() || last == "." || last == "..";
}

// Whether any spelling but this one can name the same entry: only a name with an ASCII letter
// has other spellings.
bool has_other_spellings(const std::string& name) {
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

}  // namespace

PathResolver::Listing& PathResolver::listing_of(const std::string& dos_dir) {
  auto found = listings_.find(dos_dir);
  if (found != listings_.end()) return found->second;
  Listing listing;
  listing.dir = dos_dir.empty() ? std::filesystem::path(".") : standins::host_path(dos_dir);
  return listings_.emplace(dos_dir, std::move(listing)).first->second;
}

// A directory that cannot be read lists nothing: its files are then taken as spelled, and fail as
// missing when they are looked at.
void PathResolver::read_whole(Listing& listing) {
  listing.read_whole = true;
  if (DIR* stream = opendir(listing.dir.c_str())) {
    while (const dirent* entry = readdir(stream)) {
      std::string name = entry->d_name;
      listing.names_by_folded_name[folded_name(name)].push_back(name);
    }
    closedir(stream);
  }
}

std::string PathResolver::entry_for(Listing& listing, const std::string& name) {
  if (!listing.read_whole) {
    struct stat exact {};
    if (lstat((listing.dir / name).c_str(), &exact) == 0 || !has_other_spellings(name)) return name;
    // MENDO.EXE's three names each cost a read; a response file's lot reads the directory once more.
    constexpr int names_sought_alone = 3;
    if (++listing.names_sought > names_sought_alone) read_whole(listing);
  }
  std::string chosen;
  auto offer = [&](const std::string& entry) {
    if (platform::better_entry_for(name.c_str(), entry.c_str(), chosen.empty() ? nullptr : chosen.c_str()))
      chosen = entry;
  };
  if (listing.read_whole) {
    auto spellings = listing.names_by_folded_name.find(folded_name(name));
    if (spellings != listing.names_by_folded_name.end())
      for (const std::string& entry : spellings->second) offer(entry);
  } else if (DIR* stream = opendir(listing.dir.c_str())) {
    // One pass over the directory for this name alone, keeping nothing else.
    while (const dirent* entry = readdir(stream)) offer(entry->d_name);
    closedir(stream);
  }
  return chosen.empty() ? name : chosen;
}

std::filesystem::path PathResolver::host_path(const std::string& dos_path) {
  size_t separator = dos_path.find_last_of("/\\");
  std::string last = separator == std::string::npos ? dos_path : dos_path.substr(separator + 1);
  if (needs_whole_resolution(dos_path, last)) return standins::host_path(dos_path);
  // The directory part without its trailing separators; the root keeps one.
  std::string dir = separator == std::string::npos ? "" : dos_path.substr(0, separator + 1);
  while (dir.size() > 1 && is_separator(dir.back())) dir.pop_back();
  Listing& listing = listing_of(dir);
  std::filesystem::path path = listing.dir / entry_for(listing, last);
  if (path.native().size() >= PATH_MAX) fail("cannot name " + dos_path + " on this host");
  return path;
}

std::filesystem::path host_path(const std::string& dos_path) {
  char host[PATH_MAX];
  if (dos_path.empty() || !platform::resolve_path(dos_path.c_str(), host, sizeof host))
    fail("cannot name " + dos_path + " on this host");
  return host;
}

std::vector<std::string> read_response_file(const std::string& at_word) {
  if (at_word.size() < 2 || at_word[0] != '@') fail("expected @LIST, got " + at_word);
  std::filesystem::path path = host_path(at_word.substr(1));
  std::optional<std::string> text = read_regular_file(path);
  if (!text) fail("cannot read " + at_word.substr(1));
  std::istringstream in(*text);
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) entries.push_back(line);
  }
  return entries;
}

std::string last_component(const std::string& name) {
  size_t separator = name.find_last_of("/\\");
  return separator == std::string::npos ? name : name.substr(separator + 1);
}

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return equal_ignoring_case(a.c_str(), b.c_str());
}

}  // namespace standins
