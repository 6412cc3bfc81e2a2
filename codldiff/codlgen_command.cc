/*
 * Turns a prebuilt codlgen into one that accepts a given package, by replacing the settings record
 * inside a copy of the program, and prints the record of an existing one. run_codlgen_command
 * parses the words and hands them to write_codlgen, which works on an image in memory: find the
 * record, read and check the package's index, overwrite the record, read it back. The output file
 * is written after all of that has succeeded. run_settings_command shares the reading and finding
 * steps and then prints. Helpers report failure by an empty result with the reason in problem,
 * which refuse turns into a message and status 1.
 */
#include "codldiff/codlgen_command.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codldiff/installed_codlgen.h"
#include "codldiff/new_program_file.h"
#include "codldiff/package_index.h"
#include "codldiff/program_settings.h"
#include "codldiff/settings_text.h"
#include "codldiff/usage.h"
#include "index/digest_settings.h"

namespace {

namespace fs = std::filesystem;

// Holds for a lone word, so "settings -- --help" still names a file called --help.
bool is_help(int count, char* args[]) {
  return count == 1 && (std::strcmp(args[0], "--help") == 0 || std::strcmp(args[0], "-h") == 0);
}

// puts may leave the text in the buffer; the flush brings out a write error, such as a full disk,
// in time for the exit status.
int print_usage(const char* usage) {
  std::fputs(usage, stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Flushes stdout first so that earlier output stays ahead of the message when both go to one
// place. Returns 1 so that callers can return its result directly.
int refuse(const char* command, const std::string& reason) {
  std::fflush(stdout);
  std::fprintf(stderr, "codldiff %s: %s\n", command, reason.c_str());
  return 1;
}

// An unset from means that the installed codlgen is to be looked up.
struct CodlgenOptions {
  std::optional<fs::path> from;
  fs::path package_dir, out_file;
};

// "--from PROGRAM" before the two operands, or "--" before them; any other word that begins with
// "-" is a wrong command line.
std::optional<CodlgenOptions> parse_codlgen_options(int count, char* args[]) {
  CodlgenOptions options;
  std::vector<std::string> operands;
  bool options_done = false;
  for (int i = 0; i < count; ++i) {
    std::string word = args[i];
    if (!options_done && word == "--") {
      options_done = true;
    } else if (!options_done && word == "--from" && i + 1 < count && !options.from) {
      // Takes the next word whatever it looks like, so a program whose name begins with "-" can be
      // given.
      options.from = args[++i];
    } else if (!options_done && word.size() > 1 && word[0] == '-') {
      // A second --from, or one with no word after it, fails the test above and ends here as well.
      // A lone "-" does not: it is one character long and counts as an operand.
      return std::nullopt;
    } else {
      operands.push_back(word);
    }
  }
  if (operands.size() != 2 || operands[0].empty() || operands[1].empty()) return std::nullopt;
  options.package_dir = operands[0];
  options.out_file = operands[1];
  return options;
}

// The settings that accept the package: this codldiff's digest code, the package's digests.
DigestSettings settings_for(const codldiff::PackageIndex& index) {
  // Starts from a copy, so this codldiff's own settings stay as they are. The digests are handed
  // over as pointers into index, which must therefore outlive the result.
  DigestSettings settings = digest_settings();
  settings.expected_ndx_digest = index.ndx_digest.c_str();
  settings.expected_old_digest = index.old_digest.c_str();
  settings.expected_new_digest = index.new_digest.c_str();
  return settings;
}

// Reads listed_ndx_digest without a test, so the caller must know that codlings.new lists one. The
// message gives two causes because a differing digest alone cannot tell them apart.
std::string other_settings_problem(const CodlgenOptions& options, const codldiff::PackageIndex& index) {
  const DigestSettings& own = digest_settings();
  return options.package_dir.string() + ": its codlings.new lists codlings.ndx with the digest " +
         *index.listed_ndx_digest + ", but this codldiff's digest settings (" +
         "CODLGEN_DIGEST_CRC_START=" + codldiff::crc_start_text(own.digest_crc_start) +
         ", CODLGEN_DIGEST_PERMUTATION=" + codldiff::permutation_text(own.digest_permutation) +
         ") give it " + index.ndx_digest +
         ": the package was made by a codldiff with other settings, or its codlings.ndx has "
         "changed since";
}

int write_codlgen(const CodlgenOptions& options) {
  std::string problem;
  fs::path from = options.from ? *options.from : codldiff::installed_codlgen(problem);
  if (from.empty()) return refuse("codlgen", problem + "; name a codlgen with --from PROGRAM");
  std::optional<codldiff::ProgramImage> image = codldiff::read_program_file(from, problem);
  if (!image) return refuse("codlgen", "cannot read " + from.string() + ": " + problem);
  std::optional<codldiff::ProgramSettings> found = codldiff::find_program_settings(*image, problem);
  if (!found) return refuse("codlgen", from.string() + " " + problem);

  std::optional<codldiff::PackageIndex> index =
      codldiff::read_package_index(options.package_dir, problem);
  if (!index) return refuse("codlgen", problem);
  // settings_for joins this codldiff's digest settings to the package's digests, which fit
  // together only if the package was made with the same settings. A mismatch has to stop here,
  // before the image is changed.
  if (!codldiff::ndx_digest_agrees(*index)) return refuse("codlgen", other_settings_problem(options, *index));

  DigestSettings settings = settings_for(*index);
  // Changes the image in memory; the program at from is left alone.
  codldiff::write_program_settings(*image, *found, settings);
  // What the copy will read: the record just written, found again in the copy's own bytes.
  std::optional<codldiff::ProgramSettings> written = codldiff::find_program_settings(*image, problem);
  // Comparing the printed lines matches the digests by their characters, not by where they are
  // stored.
  if (!written || codldiff::settings_lines(codldiff::settings_of(*written)) !=
                      codldiff::settings_lines(settings))
    return refuse("codlgen", "the settings written into the copy of " + from.string() +
                                 " do not read back: nothing written");
  // Here an empty string means success, unlike the empty results above, which mean failure.
  problem = codldiff::write_new_program_file(options.out_file, *image);
  if (!problem.empty()) return refuse("codlgen", problem);
  std::printf("Wrote %s from %s, for the package in %s:\n%s", options.out_file.c_str(),
              from.c_str(), options.package_dir.c_str(),
              codldiff::settings_lines(settings).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int run_codlgen_command(int count, char* args[]) {
  if (is_help(count, args)) return print_usage(codldiff::CODLGEN_USAGE);
  std::optional<CodlgenOptions> options = parse_codlgen_options(count, args);
  if (!options) {
    std::fputs(codldiff::CODLGEN_USAGE, stderr);
    return 2;
  }
  return write_codlgen(*options);
}

int run_settings_command(int count, char* args[]) {
  if (is_help(count, args)) return print_usage(codldiff::SETTINGS_USAGE);
  if (count >= 1 && std::strcmp(args[0], "--") == 0) {
    --count;
    ++args;
  } else if (count == 1 && args[0][0] == '-' && args[0][1] != '\0') {
    // A lone word such as "-x" is an unknown option; a count of 0 sends it to the usage error
    // below. A plain "-" passes as a file name.
    count = 0;
  }
  // The count is tested first, so args[0] is not looked at when no word is left, as after a bare
  // "--".
  if (count != 1 || args[0][0] == '\0') {
    std::fputs(codldiff::SETTINGS_USAGE, stderr);
    return 2;
  }
  std::string problem;
  std::optional<codldiff::ProgramImage> image = codldiff::read_program_file(args[0], problem);
  if (!image) return refuse("settings", std::string("cannot read ") + args[0] + ": " + problem);
  std::optional<codldiff::ProgramSettings> found = codldiff::find_program_settings(*image, problem);
  if (!found) return refuse("settings", std::string(args[0]) + " " + problem);
  std::fputs(codldiff::settings_lines(codldiff::settings_of(*found)).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
