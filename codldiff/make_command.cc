/*
 * Carries one "make" from its command line to the installed package: it reads both editions, plans
 * the changes, builds the package in a scratch directory and installs it as the last step.
 * Problems travel in two ways. Up to the plan's limits, the checks collect their reasons in one
 * Refusals object, so a single run can report many of them. After that, the build steps share one
 * error string, and the first failure stops the rest. The output directory is only inspected
 * before installation, so an earlier failure leaves it as it was.
 */
#include "make_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <system_error>

#include "digest_list.h"
#include "index/digest_settings.h"
#include "make_build_line.h"
#include "make_collisions.h"
#include "make_edition.h"
#include "make_index_text.h"
#include "make_names.h"
#include "make_options.h"
#include "make_package.h"
#include "make_plan.h"
#include "make_progress.h"

namespace codldiff {
namespace fs = std::filesystem;

namespace {

// An empty answer from tag_problem means that the tag is acceptable; otherwise the answer is the
// end of the sentence built here.
void check_tag(const std::string& which, const std::string& tag, Refusals& refusals) {
  std::string problem = tag_problem(tag);
  if (!problem.empty()) refusals.add(which + " tag \"" + tag + "\" " + problem);
}

// The producer writes the index files itself, and the rebuild makes files of its own in the
// directory where the new members lie.
void check_new_names(const Edition& new_edition, Refusals& refusals) {
  for (const Member& member : new_edition.members) {
    if (is_index_file_name(member.name))
      refusals.add("new edition: " + member.name +
                   " is named like an index file, which the package brings itself");
    else if (is_rebuild_file_name(member.name))
      refusals.add("new edition: " + member.name + " is a name that the rebuild uses itself");
  }
}

// Accepts an existing directory only when it is empty, and a missing one only when its parent is a
// directory. It creates nothing. As stat follows symbolic links, a link to an empty directory
// passes as well.
void check_out_dir(const fs::path& out_dir, Refusals& refusals) {
  struct stat status {};
  if (stat(out_dir.c_str(), &status) != 0) {
    // Only ENOENT leaves the possibility of creating the directory later. Other errors, such as a
    // path component that may not be searched, end the check here.
    if (errno != ENOENT) {
      refusals.add("output: cannot use " + out_dir.string() + ": " + std::strerror(errno));
      return;
    }
    // It is created at the end, in a directory that must exist.
    std::error_code error;
    // The path is made absolute first because a bare name such as "out" has an empty parent path,
    // which stat would report as missing.
    fs::path parent = fs::absolute(out_dir, error).parent_path();
    struct stat parent_status {};
    // Gives an errno value in each case: stat's own when it fails, ENOTDIR when the parent is
    // something else than a directory, and 0 when it is one.
    int parent_error = stat(parent.c_str(), &parent_status) != 0 ? errno
                       : !S_ISDIR(parent_status.st_mode)        ? ENOTDIR
                                                                : 0;
    if (parent_error != 0)
      refusals.add("output: cannot create " + out_dir.string() + ": " + std::strerror(parent_error));
  } else if (!S_ISDIR(status.st_mode)) {
    refusals.add("output: " + out_dir.string() + " is not a directory");
  } else {
    std::error_code error;
    // On failure is_empty returns false, so error has to be tested first; otherwise an unreadable
    // directory would be reported as not empty.
    bool empty = fs::is_empty(out_dir, error);
    if (error)
      refusals.add("output: cannot read " + out_dir.string() + ": " + error.message());
    else if (!empty)
      refusals.add("output: " + out_dir.string() + " is not empty");
  }
}

// The limit itself is allowed: an index of exactly MAX_INDEX_LINES lines passes, and one line more
// is refused.
void check_line_count(const char* index, size_t lines, Refusals& refusals) {
  if (lines > MAX_INDEX_LINES)
    refusals.add(std::string(index) + " would have " + std::to_string(lines) +
                 " lines; an index file holds at most " + std::to_string(MAX_INDEX_LINES));
}

// The counts come from the plan, so an index that would be too long is refused before the package
// is built.
void check_limits(const Plan& plan, Refusals& refusals) {
  check_line_count(NDX_FILE_NAME, ndx_line_count(plan), refusals);
  check_line_count(OLD_FILE_NAME, old_line_count(plan), refusals);
  check_line_count(NEW_FILE_NAME, new_line_count(plan), refusals);
}

void print_refusals(const Refusals& refusals) {
  for (const std::string& reason : refusals.reasons())
    std::fprintf(stderr, "codldiff make: %s\n", reason.c_str());
  std::fprintf(stderr, "codldiff make: nothing written\n");
}

int count_of(const Plan& plan, Change change) {
  int count = 0;
  for (const PlanEntry& entry : plan.entries)
    if (entry.change == change) ++count;
  return count;
}

void print_counts(const Plan& plan, const fs::path& out_dir) {
  std::printf("Package in %s: %d changed (codlings.ndx included), %d added, %d removed, %d kept\n",
              out_dir.string().c_str(), count_of(plan, Change::changed),
              count_of(plan, Change::added), count_of(plan, Change::removed),
              count_of(plan, Change::kept));
}

// The digests as "codldiff digest" prints them, so that the lines check the package's index files
// with "codldiff digest --check" in OUT_DIR; then how to get a codlgen for the package: written
// from the installed one, or built from the source.
void print_digests(const IndexDigests& digests, const fs::path& out_dir, const std::string& new_tag) {
  std::printf("%s\n%s\n%s\n", digest_line(digests.ndx, NDX_FILE_NAME).c_str(),
              digest_line(digests.old_index, OLD_FILE_NAME).c_str(),
              digest_line(digests.new_index, NEW_FILE_NAME).c_str());
  // Both command texts already end in a line feed, so these formats add none after them.
  std::printf("Write codlgen for this package from the installed one:\n%s",
              write_line(out_dir.string(), new_tag).c_str());
  std::printf("Or build it in codlgen's source directory:\n%s",
              build_lines(digest_settings(), digests.ndx, digests.old_index, digests.new_index,
                          new_tag)
                  .c_str());
}

// Help counts only as the single word; beside other words it is left to parse_make_options to
// judge.
bool is_help(const std::vector<std::string>& words) {
  return words.size() == 1 && (words[0] == "--help" || words[0] == "-h");
}

}  // namespace

int make_command(const std::vector<std::string>& words) {
  if (is_help(words)) {
    std::fputs(MAKE_USAGE, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::string error;
  std::optional<MakeOptions> options = parse_make_options(words, error);
  if (!options) {
    std::fprintf(stderr, "codldiff make: %s\n%s", error.c_str(), MAKE_USAGE);
    return 2;
  }
  Progress progress;
  Refusals refusals;
  // From here to check_limits nothing returns early. A failed check adds its reason and the next
  // one still runs, so make_plan must cope with editions that are empty or lack their refused
  // members.
  check_tag("old edition", options->old_tag, refusals);
  check_tag("new edition", options->new_tag, refusals);
  Edition old_edition = read_edition(options->old_dir, "old edition", refusals);
  Edition new_edition = read_edition(options->new_dir, "new edition", refusals);
  check_new_names(new_edition, refusals);
  check_out_dir(options->out_dir, refusals);
  // Stays empty when no descriptions file was given, so make_plan gets a valid map either way.
  Descriptions descriptions;
  if (options->describe_file) descriptions = read_descriptions(*options->describe_file, refusals);
  Plan plan = make_plan(old_edition, new_edition, descriptions, refusals, progress);
  progress.finish();
  // Needs the finished plan, because some names collide only when the member is changed or added
  // and so is delivered; a kept member of the same name is no obstacle.
  refuse_rebuild_collisions(plan, options->old_tag, options->new_tag, refusals);
  check_limits(plan, refusals);
  // Past this point the plan has no refusals, and failures are reported through error instead.
  if (refusals.any()) {
    print_refusals(refusals);
    return 1;
  }

  // Lives until the function returns, so the directory that build_package works in outlasts the
  // installation. An empty path means that it could not be made, and errno is read at once, before
  // another call can change it.
  ScratchDir scratch;
  if (scratch.path().empty())
    error = std::string("cannot make a scratch directory: ") + std::strerror(errno);
  Package package;
  // Each step from here on runs only while error is empty, so the message printed below belongs to
  // the first failure.
  if (error.empty())
    package = build_package(plan, options->old_tag, options->new_tag, scratch.path(), progress,
                            error);
  progress.finish();
  // Every file was read as it was when the editions were read, or the package does not go out.
  if (error.empty()) error = changed_member(old_edition);
  if (error.empty()) error = changed_member(new_edition);
  if (error.empty()) error = install_package(package, options->out_dir);
  if (!error.empty()) {
    std::fprintf(stderr, "codldiff make: %s\ncodldiff make: nothing written\n", error.c_str());
    return 1;
  }
  print_counts(plan, options->out_dir);
  print_digests(package.digests, options->out_dir, options->new_tag);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace codldiff

// With count 0 both pointers are equal and the word list is empty.
int run_make_command(int count, char* args[]) {
  return codldiff::make_command(std::vector<std::string>(args, args + count));
}
