/*
 * Gathers what is known of a package's three index files: where they are, their digests, and two
 * facts from codlings.new. A directory is first resolved to three files, which then take the same
 * path as files named directly. Each step reports failure by an empty result with the reason in
 * problem, and the first failure ends the reading, so the reason is that of the first file that
 * failed.
 */
#include "codldiff/package_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "codldiff/make_digest.h"
#include "index/file_digest.h"
#include "index/index_line.h"
#include "index/line_table.h"
#include "platform/platform.h"
#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "platform/bounded_text.h"
#include "shared/text_trimming.h"

namespace codldiff {
namespace fs = std::filesystem;

namespace {

// The file as codlgen's path resolution finds it in dir; empty, and why, when there is no such
// regular file.
fs::path find_index_file(const fs::path& dir, const char* name, std::string& problem) {
  std::string wanted = (dir / name).string();
  char host[4096];
  struct stat status {};
  if (!platform::resolve_path(wanted.c_str(), host, sizeof host)) {
    problem = "cannot look for " + wanted;
    return {};
  }
  // host holds the path as resolved, which may differ in case from wanted; the message below gives
  // the plain name instead, since nothing was found.
  if (stat(host, &status) != 0) {
    problem = dir.string() + " holds no " + name + " (" + std::strerror(errno) + ")";
    return {};
  }
  if (!S_ISREG(status.st_mode)) {
    problem = std::string(host) + " is not a regular file";
    return {};
  }
  return host;
}

// An empty digest is the sign of failure here, and read_index_files relies on it.
std::string digest_or_problem(const fs::path& file, std::string& problem) {
  std::string reason;
  std::string digest = digest_of_file(file, reason);
  if (digest.empty()) problem = "cannot read " + file.string() + ": " + reason;
  return digest;
}

bool names_the_ndx(const char* line) {
  FixedText<NAME_FIELD_WIDTH + 1> name;
  cut_name_field(name, nullptr, line, MEMBER_NAME_COLUMN);
  // The lengths must agree first, because the comparison after it is bounded by the field width.
  return name.length() == std::strlen(NDX_FILE_NAME) &&
         compare_names(name.c_str(), NDX_FILE_NAME, NAME_FIELD_WIDTH) == 0;
}

// The tag and the digest listed for codlings.ndx, from the line pieces of codlings.new as
// codlgen loads them (text mode, one piece a slot).
bool read_new_index(const fs::path& file, PackageIndex& index, std::string& problem) {
  platform::Stream* stream = platform::open_stream(file.c_str(), "r");
  if (stream == nullptr) {
    problem = "cannot read " + file.string();
    return false;
  }
  // Reading stops at the slot limit, at the end of the stream or at a read that yields nothing,
  // whichever comes first.
  for (int slot = 0; slot < MAX_INDEX_SLOTS && !platform::at_end(stream); ++slot) {
    char line[INDEX_SLOT_SIZE] = {};
    if (platform::read_line(stream, line, sizeof line) == 0) break;
    // The tag's slot is not searched for a name. Among the other slots the first line naming the
    // file counts, as the test below fails once a digest has been recorded.
    if (slot == TAG_SLOT) {
      index.new_tag = strip_newline(line);
    } else if (!index.listed_ndx_digest && names_the_ndx(line)) {
      // What codlgen compares with the digest: up to eight characters, up to the line's end.
      const char* listed = text_from_column(line, MEMBER_DIGEST_COLUMN);
      // Set before the digest is copied, so that a line without one gives an empty text rather
      // than none. Such a package disagrees in ndx_digest_agrees, while one that lists no such
      // file agrees.
      index.listed_ndx_digest.emplace();
      for (int i = 0; listed && i < DIGEST_LENGTH && listed[i] != '\0' && listed[i] != '\n'; ++i)
        *index.listed_ndx_digest += listed[i];
    }
  }
  // The error state belongs to the stream, so it has to be asked for before the stream is closed.
  bool failed = platform::has_error(stream);
  platform::close_stream(stream);
  if (failed) problem = "cannot read " + file.string();
  return !failed;
}

}  // namespace

std::optional<PackageIndex> read_package_index(const fs::path& dir, std::string& problem) {
  std::error_code error;
  fs::path absolute = fs::absolute(dir, error);
  if (error) {
    problem = "cannot use " + dir.string() + ": " + error.message();
    return std::nullopt;
  }
  struct stat status {};
  // One number stands for three cases: stat's own error, 0 for a directory, and ENOTDIR for
  // anything else that exists.
  int error_number = stat(absolute.c_str(), &status) != 0 ? errno
                     : S_ISDIR(status.st_mode)             ? 0
                                                           : ENOTDIR;
  if (error_number != 0) {
    problem = "cannot use " + dir.string() + ": " + std::strerror(error_number);
    return std::nullopt;
  }
  fs::path found[3];
  const char* names[3] = {NDX_FILE_NAME, OLD_FILE_NAME, NEW_FILE_NAME};
  for (int i = 0; i < 3; ++i) {
    // The loop ends at the first file not found, so problem names that one.
    found[i] = find_index_file(absolute, names[i], problem);
    if (found[i].empty()) return std::nullopt;
  }
  return read_index_files(found[0], found[1], found[2], problem);
}

std::optional<PackageIndex> read_index_files(const fs::path& ndx_file, const fs::path& old_file,
                                             const fs::path& new_file, std::string& problem) {
  PackageIndex index;
  index.ndx_file = ndx_file;
  index.old_file = old_file;
  index.new_file = new_file;
  index.ndx_digest = digest_or_problem(ndx_file, problem);
  // Each digest is taken only if the one before it succeeded, so a later file cannot overwrite the
  // reason in problem. An early failure leaves new_digest empty as well, which is why the last
  // test needs to look at that one alone.
  if (!index.ndx_digest.empty()) index.old_digest = digest_or_problem(old_file, problem);
  if (!index.old_digest.empty()) index.new_digest = digest_or_problem(new_file, problem);
  if (index.new_digest.empty() || !read_new_index(new_file, index, problem)) return std::nullopt;
  return index;
}

bool ndx_digest_agrees(const PackageIndex& index) {
  // The whole texts are compared, so a listed digest cut short to four characters does not agree
  // with a full one.
  return !index.listed_ndx_digest || *index.listed_ndx_digest == index.ndx_digest;
}

}  // namespace codldiff
