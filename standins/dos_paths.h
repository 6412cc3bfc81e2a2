// The DOS-style paths a stand-in is given ("$ODL$.WRK\NAME", ".\CODLX.ZIP", "@codlgen.rsp"),
// resolved as codlgen resolves them: either separator, names matched without regard to case.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace standins {

// The host path the DOS-style path names; a final component that does not exist is kept as
// spelled. A Failure when it names nothing on this host (a drive prefix, too long).
std::filesystem::path host_path(const std::string& dos_path);

// host_path for many paths that share their directories, as the entries of a response file do:
// each directory is resolved once, and the last component of every path is looked up by the
// platform's rule (platform/dos_lookup.h), or taken as spelled when nothing matches. A name that
// exists as spelled, or that holds no letter (so that no other spelling can match it), costs one
// look at that name; the first few other names read the directory once each, looking for that
// name alone; after them the directory is read whole, once, and every further name is looked up
// in what was read. So a stand-in with a few names reads no
// directory whole, and a response file of hundreds reads each of its directories about once.
class PathResolver {
 public:
  std::filesystem::path host_path(const std::string& dos_path);

 private:
  struct Listing {
    std::filesystem::path dir;
    int names_sought = 0;  // names looked for by reading the directory, before it was read whole
    bool read_whole = false;
    std::unordered_map<std::string, std::vector<std::string>> names_by_folded_name;
  };
  Listing& listing_of(const std::string& dos_dir);
  static void read_whole(Listing& listing);
  static std::string entry_for(Listing& listing, const std::string& name);

  std::map<std::string, Listing> listings_;  // by the directory as the paths spell it
};

// The entries of a response file given as "@NAME": one per line, CR LF or LF line ends, empty
// lines skipped. A Failure when the word has no "@" or the file cannot be read.
std::vector<std::string> read_response_file(const std::string& at_word);

// The last component of a name with either separator: "$ODL$.WRK\A.TXT" gives "A.TXT".
std::string last_component(const std::string& name);

// True when the names are equal once ASCII letters are folded to one case.
bool same_name_ignoring_case(const std::string& a, const std::string& b);

}  // namespace standins
