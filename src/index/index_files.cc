// Loading the three index files into their line tables and checking each whole file against the
// digest built into the program.
#include "index/index_files.h"

#include <cstring>

#include "shared/fatal_error.h"
#include "shared/fixed_names.h"
#include "index/digest_settings.h"
#include "index/file_digest.h"
#include "platform/platform.h"

namespace {

enum class LoadResult { complete, too_many_pieces, read_error };

// One read of a line piece into slot. The read that meets the end of the file stores characters
// only when the last line has no line feed (or was cut off by 0x1A); that line is counted one
// more, so that it is a usable line like the others.
int16_t slots_taken_by_read(size_t stored, bool met_end) { return (stored > 0 && met_end) ? 2 : 1; }

// Reads line pieces until the end of the file. A 513th piece has no slot: it is read into a
// buffer of its own, only to tell a file of 512 lines from a longer one.
LoadResult load_lines(platform::Stream* stream, LineTable& table) {
  table.slot_count = 0;
  while (!platform::at_end(stream)) {
    char beyond_table[INDEX_SLOT_SIZE];
    bool table_full = table.slot_count >= MAX_INDEX_SLOTS;
    char* slot = table_full ? beyond_table : table.slots[table.slot_count];
    size_t stored = platform::read_line(stream, slot, INDEX_SLOT_SIZE);
    if (platform::has_error(stream)) return LoadResult::read_error;
    bool met_end = platform::at_end(stream);
    // A read that stores nothing without meeting the end would repeat for ever.
    if (stored == 0 && !met_end) return LoadResult::read_error;
    if (table_full && stored > 0) return LoadResult::too_many_pieces;
    table.slot_count = static_cast<int16_t>(table.slot_count + slots_taken_by_read(stored, met_end));
  }
  return LoadResult::complete;
}

[[noreturn]] void fail_validation(const char* display_name) {
  platform::print_out("\n");
  fatal_error_with("%s failed validation", display_name);
}

// Rereads the whole file untranslated. A failed reopen is not reported by itself: the stream then
// yields no bytes, so the digest is missing.
bool digest_matches(platform::Stream* stream, const char* file_name, const char* expected) {
  platform::reopen_stream(stream, file_name, "rb");
  platform::seek_to(stream, 0);
  platform::clear_indicators(stream);
  const char* digest = file_digest(stream);
  return digest != nullptr && std::strcmp(digest, expected) == 0;
}

}  // namespace

// The stream stays open: the extraction stage closes all non-standard streams at once.
void read_index_file(const char* file_name, const char* display_name, LineTable& table,
                     const char* expected_digest) {
  platform::Stream* stream = open_or_die(file_name, "r");
  platform::print_out("Reading %s", display_name);
  LoadResult loaded = load_lines(stream, table);
  if (loaded == LoadResult::too_many_pieces) {
    platform::print_out("\n");
    fatal_error_with("%s has more than 512 lines", display_name);
  }
  // A read error leaves the table incomplete, whatever a second read of the file would show.
  if (loaded == LoadResult::read_error) fail_validation(display_name);
  if (!digest_matches(stream, file_name, expected_digest)) fail_validation(display_name);
  platform::print_out(" - %s validated\n", display_name);
}

void read_index_files() {
  const DigestSettings& settings = digest_settings();
  read_index_file(NDX_FILE_NAME, NDX_DISPLAY_NAME, ndx_lines, settings.expected_ndx_digest);
  read_index_file(OLD_FILE_NAME, OLD_DISPLAY_NAME, old_lines, settings.expected_old_digest);
  read_index_file(NEW_FILE_NAME, NEW_DISPLAY_NAME, new_lines, settings.expected_new_digest);
}
