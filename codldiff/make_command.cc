#include "make_command.h"

#include <cstdio>
#include <system_error>

#include "index/digest_settings.h"
#include "make_edition.h"
#include "make_index_text.h"
#include "make_names.h"
#include "make_options.h"
#include "make_package.h"
#include "make_plan.h"

namespace codldiff {
namespace fs = std::filesystem;

namespace {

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

void check_out_dir(const fs::path& out_dir, Refusals& refusals) {
  std::error_code error;
  fs::file_status status = fs::status(out_dir, error);
  if (!fs::exists(status)) {
    fs::path parent = fs::absolute(out_dir, error).parent_path();
    if (!fs::is_directory(parent, error))
      refusals.add("output: " + parent.string() + " is not a directory");
  } else if (!fs::is_directory(status)) {
    refusals.add("output: " + out_dir.string() + " is not a directory");
  } else if (!fs::is_empty(out_dir, error) || error) {
    refusals.add("output: " + out_dir.string() + " is not empty");
  }
}

void check_line_count(const char* index, size_t lines, Refusals& refusals) {
  if (lines > MAX_INDEX_LINES)
    refusals.add(std::string(index) + " would have " + std::to_string(lines) +
                 " lines; an index file holds at most " + std::to_string(MAX_INDEX_LINES));
}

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

std::string permutation_text() {
  std::string text;
  for (uint8_t digit : digest_settings().digest_permutation) text += static_cast<char>('0' + digit);
  return text;
}

// The digests, then the configure line that builds codlgen for this package with every digest
// setting explicit, so that nothing left in a build directory's cache can differ.
void print_digests(const IndexDigests& digests) {
  std::printf("%s %s\n%s %s\n%s %s\n", NDX_FILE_NAME, digests.ndx.c_str(), OLD_FILE_NAME,
              digests.old_index.c_str(), NEW_FILE_NAME, digests.new_index.c_str());
  std::printf("Build codlgen for this package, in its source directory:\n");
  std::printf(
      "cmake -S . -B build -DCODLGEN_DIGEST_CRC_START=0x%04X -DCODLGEN_DIGEST_PERMUTATION=%s "
      "-DCODLGEN_EXPECTED_NDX_DIGEST=%s -DCODLGEN_EXPECTED_OLD_DIGEST=%s "
      "-DCODLGEN_EXPECTED_NEW_DIGEST=%s -DCODLGEN_EDITION_DIR=\n",
      static_cast<unsigned>(digest_settings().digest_crc_start), permutation_text().c_str(),
      digests.ndx.c_str(), digests.old_index.c_str(), digests.new_index.c_str());
  std::printf("cmake --build build --target codlgen\n");
}

}  // namespace

int make_command(const std::vector<std::string>& words) {
  std::string error;
  std::optional<MakeOptions> options = parse_make_options(words, error);
  if (!options) {
    std::fprintf(stderr, "codldiff make: %s\n%s\n", error.c_str(), MAKE_USAGE);
    return 2;
  }
  Refusals refusals;
  check_tag("old edition", options->old_tag, refusals);
  check_tag("new edition", options->new_tag, refusals);
  Edition old_edition = read_edition(options->old_dir, "old edition", refusals);
  Edition new_edition = read_edition(options->new_dir, "new edition", refusals);
  check_new_names(new_edition, refusals);
  check_out_dir(options->out_dir, refusals);
  Descriptions descriptions;
  if (options->describe_file) descriptions = read_descriptions(*options->describe_file, refusals);
  Plan plan = make_plan(old_edition, new_edition, descriptions, refusals);
  check_limits(plan, refusals);
  if (refusals.any()) {
    print_refusals(refusals);
    return 1;
  }

  ScratchDir scratch;
  if (scratch.path().empty()) error = "cannot make a scratch directory";
  Package package;
  if (error.empty()) package = build_package(plan, options->old_tag, options->new_tag,
                                             scratch.path(), error);
  if (error.empty()) error = install_package(package, options->out_dir);
  if (!error.empty()) {
    std::fprintf(stderr, "codldiff make: %s\ncodldiff make: nothing written\n", error.c_str());
    return 1;
  }
  print_counts(plan, options->out_dir);
  print_digests(package.digests);
  return 0;
}

}  // namespace codldiff

int run_make_command(int count, char* args[]) {
  return codldiff::make_command(std::vector<std::string>(args, args + count));
}
