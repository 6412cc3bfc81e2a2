/*
 * Composes command lines for the user to paste into a POSIX shell; it returns text and runs
 * nothing. Directory names and tags pass through the quoting function, while digests and the
 * settings' texts go in as they are, so they must hold nothing that a shell treats specially.
 */
#include "make_build_line.h"

#include <string_view>

#include "codldiff/settings_text.h"

namespace codldiff {
namespace {

bool is_plain_shell_character(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("+-._,=@%^/").find(c) != std::string_view::npos;
}

}  // namespace

// An empty word is not plain: unquoted it would vanish from the command line, so it becomes a pair
// of quotes.
std::string shell_word(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) plain = plain && is_plain_shell_character(c);
  if (plain) return word;
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string write_line(const std::string& package_dir, const std::string& new_tag) {
  // A directory whose name begins with "-" would read as an option.
  std::string dir = package_dir.starts_with("-") ? "./" + package_dir : package_dir;
  return "codldiff codlgen " + shell_word(dir) + " " + shell_word("codlgen-" + new_tag) + "\n";
}

std::string build_lines(const DigestSettings& settings, const std::string& ndx_digest,
                        const std::string& old_digest, const std::string& new_digest,
                        const std::string& new_tag) {
  std::string build_dir = shell_word("build-" + new_tag);
  return "cmake -S . -B " + build_dir +
         " -DCODLGEN_DIGEST_CRC_START=" + crc_start_text(settings.digest_crc_start) +
         " -DCODLGEN_DIGEST_PERMUTATION=" + permutation_text(settings.digest_permutation) +
         " -DCODLGEN_EXPECTED_NDX_DIGEST=" + ndx_digest +
         " -DCODLGEN_EXPECTED_OLD_DIGEST=" + old_digest +
         " -DCODLGEN_EXPECTED_NEW_DIGEST=" + new_digest + " -DCODLGEN_EDITION_DIR=\n" +
         "cmake --build " + build_dir + " --target codlgen\n";
}

}  // namespace codldiff
