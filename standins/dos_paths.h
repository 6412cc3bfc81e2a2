// The DOS-style paths a stand-in is given ("$ODL$.WRK\NAME", ".\CODLX.ZIP", "@codlgen.rsp"),
// resolved as codlgen resolves them: either separator, names matched without regard to case.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace standins {

// The host path the DOS-style path names; a final component that does not exist is kept as
// spelled. A Failure when it names nothing on this host (a drive prefix, too long).
std::filesystem::path host_path(const std::string& dos_path);

// The entries of a response file given as "@NAME": one per line, CR LF or LF line ends, empty
// lines skipped. A Failure when the word has no "@" or the file cannot be read.
std::vector<std::string> read_response_file(const std::string& at_word);

// The last component of a name with either separator: "$ODL$.WRK\A.TXT" gives "A.TXT".
std::string last_component(const std::string& name);

// True when the names are equal once ASCII letters are folded to one case.
bool same_name_ignoring_case(const std::string& a, const std::string& b);

}  // namespace standins
