// The lines that "codldiff digest" prints and "codldiff digest --check" reads: the digest, two
// blanks and the file name, as the usual checksum tools write them.
#pragma once

#include <optional>
#include <string>

namespace codldiff {

struct DigestLine {
  std::string digest;  // eight upper-case hexadecimal characters
  std::string name;
};

std::string digest_line(const std::string& digest, const std::string& name);

// The line without its line feed (a carriage return before it is dropped too); nothing when it
// is not a digest, two blanks and a non-empty name.
std::optional<DigestLine> parse_digest_line(std::string line);

}  // namespace codldiff
