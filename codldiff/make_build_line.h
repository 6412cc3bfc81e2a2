// The command lines that make codlgen for one package, as codldiff make prints them.
#pragma once

#include <string>

#include "index/digest_settings.h"

namespace codldiff {

// The word as a POSIX shell reads it back: as it is when it holds only characters no shell
// treats specially, otherwise in single quotes.
std::string shell_word(const std::string& word);

// The line that writes codlgen for the package in package_dir from the installed one, into
// codlgen-<tag> in the current directory (both words quoted for the shell); it ends in a line
// feed.
std::string write_line(const std::string& package_dir, const std::string& new_tag);

// Two lines, each ending in a line feed: the configure line, with every digest setting spelled
// out (so that nothing left in a build directory's cache can differ) and the build directory
// named after the new tag, build-<tag>; then the line that builds the codlgen target there.
std::string build_lines(const DigestSettings& settings, const std::string& ndx_digest,
                        const std::string& old_digest, const std::string& new_digest,
                        const std::string& new_tag);

}  // namespace codldiff
