#include "shared/run_record.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "shared/fixed_names.h"
#include "shared/name_field.h"
#include "platform/directory_entries.h"
#include "platform/disk_flush.h"
#include "platform/platform.h"

namespace {

static_assert(std::string_view(RUN_RECORD).size() > NAME_FIELD_WIDTH &&
              std::string_view(RUN_RECORD_DRAFT).size() > NAME_FIELD_WIDTH);

// The first line says what the file is and which version of the layout it has.
constexpr std::string_view RECORD_HEADING = "codlgen run state record 1\n";
constexpr std::string_view STAGE_LABEL = "stage ";
constexpr std::string_view ARCHIVE_LABEL = "archive ";

// By stage, in the order of RunStage.
constexpr const char* STAGE_WORDS[] = {"started", "response-file", "packing", "packed"};

// Room for the longest line: the archive's label, a whole path and its line feed.
constexpr size_t LINE_SIZE = 96;
static_assert(LINE_SIZE > ARCHIVE_LABEL.size() + PATH_BUFFER_SIZE);

enum class Place { none, starting_dir, work_dir };

// Where this run's record is, and what it says.
Place place = Place::none;
RunRecord current;

bool compose(TextBuffer& text, const RunRecord& record) {
  text.clear();
  bool fits = text.append(RECORD_HEADING.data()) && text.append(STAGE_LABEL.data()) &&
              text.append(STAGE_WORDS[static_cast<int>(record.stage)]) && text.append("\n");
  if (fits && stage_names_archive(record.stage))
    fits = text.append(ARCHIVE_LABEL.data()) && text.append(record.new_archive.c_str()) && text.append("\n");
  return fits;
}

// The new version under the draft name and on the disk, then renamed over the old one, and the
// rename on the disk too.
bool write_record(const RunRecord& record, const char* draft, const char* final_name, const char* dir) {
  FixedText<3 * LINE_SIZE> text;
  if (!compose(text, record)) return false;
  platform::Stream* file = platform::open_stream(draft, "wb");
  if (file == nullptr) return false;
  bool written = platform::write_text(file, text.c_str());
  bool closed = platform::close_stream(file);
  if (written && closed && platform::flush_to_disk(draft) && platform::rename_replace(draft, final_name) &&
      platform::flush_to_disk(dir))
    return true;
  platform::delete_file(draft);
  return false;
}

bool write_in_work_dir(const RunRecord& record) {
  return write_record(record, WORK_DIR_RUN_RECORD_DRAFT, WORK_DIR_RUN_RECORD, WORK_DIR);
}

// What WORK_DIR holds besides the record and its draft.
struct WorkDirContents {
  bool kept_deltas = false;
  bool anything_else = false;
};

bool note_entry(const char* name, void* context) {
  WorkDirContents& contents = *static_cast<WorkDirContents*>(context);
  if (std::strcmp(name, RUN_RECORD) == 0 || std::strcmp(name, RUN_RECORD_DRAFT) == 0) return true;
  if (std::strcmp(name, KEPT_DELTAS_NAME) == 0) {
    contents.kept_deltas = true;
  } else {
    contents.anything_else = true;
  }
  return true;
}

void delete_if_there(const char* path) {
  if (platform::entry_exists(path)) platform::delete_file(path);
}

void remove_record_from_starting_dir() {
  delete_if_there(RUN_RECORD_DRAFT);
  delete_if_there(RUN_RECORD);
}

// The text after label on a line of the record, without its line feed; empty when the line is
// not labelled so.
std::string_view labelled(std::string_view line, std::string_view label) {
  if (!line.starts_with(label) || !line.ends_with('\n')) return {};
  line.remove_prefix(label.size());
  line.remove_suffix(1);
  return line;
}

bool parse_stage(std::string_view word, RunStage& stage) {
  for (size_t i = 0; i < std::size(STAGE_WORDS); ++i) {
    if (word == STAGE_WORDS[i]) {
      stage = static_cast<RunStage>(i);
      return true;
    }
  }
  return false;
}

// A line of the record: up to and including its line feed.
std::string_view read_record_line(platform::Stream* file, char (&line)[LINE_SIZE]) {
  size_t stored = platform::read_line(file, line, sizeof line);
  return std::string_view(line, stored);
}

bool parse_record(platform::Stream* file, RunRecord& record) {
  char line[LINE_SIZE];
  if (read_record_line(file, line) != RECORD_HEADING) return false;
  if (!parse_stage(labelled(read_record_line(file, line), STAGE_LABEL), record.stage)) return false;
  record.new_archive.clear();
  if (stage_names_archive(record.stage)) {
    std::string_view archive = labelled(read_record_line(file, line), ARCHIVE_LABEL);
    if (archive.empty() || archive.find('\0') != std::string_view::npos ||
        !record.new_archive.append(archive.data(), archive.size()))
      return false;
  }
  // Nothing may follow.
  return read_record_line(file, line).empty() && !platform::has_error(file);
}

}  // namespace

bool begin_run_record() {
  current.stage = RunStage::started;
  current.new_archive.clear();
  if (write_record(current, RUN_RECORD_DRAFT, RUN_RECORD, ".")) {
    place = Place::starting_dir;
    return true;
  }
  // It may have been renamed into place before the failure.
  remove_record_from_starting_dir();
  return false;
}

bool move_run_record_into_work_dir() {
  if (!platform::rename_replace(RUN_RECORD, WORK_DIR_RUN_RECORD)) return false;
  place = Place::work_dir;
  // The rename changed both directories.
  return platform::flush_to_disk(WORK_DIR) && platform::flush_to_disk(".");
}

void abandon_run_record() {
  if (place != Place::starting_dir) return;
  remove_record_from_starting_dir();
  place = Place::none;
}

bool record_run_stage(RunStage stage, const char* new_archive) {
  if (place != Place::work_dir) return false;
  RunRecord next;
  next.stage = stage;
  if (new_archive != nullptr && !next.new_archive.assign(new_archive)) return false;
  if (write_in_work_dir(next)) {
    current.stage = next.stage;
    current.new_archive.assign(next.new_archive.c_str());
    return true;
  }
  // The rename may have happened before the failure: the record must not claim more than was done.
  write_in_work_dir(current);
  return false;
}

void remove_work_dir_and_record() {
  switch (place) {
    case Place::none:
      platform::remove_directory(WORK_DIR);
      return;
    case Place::starting_dir:
      platform::remove_directory(WORK_DIR);
      remove_record_from_starting_dir();
      place = Place::none;
      return;
    case Place::work_dir:
      break;
  }
  delete_if_there(WORK_DIR_RUN_RECORD_DRAFT);
  WorkDirContents contents;
  // Not found from here (the run could not get back to the starting directory): everything
  // stays, the record too.
  if (!platform::list_entries(WORK_DIR, note_entry, &contents)) return;
  if (contents.kept_deltas) return;
  if (!contents.anything_else) {
    // A host whose hidden files are marked otherwise than by a leading point has deleted the
    // record with the ordinary files.
    bool removed = platform::entry_exists(WORK_DIR_RUN_RECORD) ? remove_record_and_work_dir()
                                                              : platform::remove_directory(WORK_DIR);
    if (removed) place = Place::none;
    return;
  }
  platform::delete_file(WORK_DIR_RUN_RECORD);
  place = Place::none;
  platform::remove_directory(WORK_DIR);
}

bool remove_record_and_work_dir() {
  if (!platform::rename_replace(WORK_DIR_RUN_RECORD, RUN_RECORD)) return false;
  if (!platform::remove_directory(WORK_DIR)) {
    platform::rename_replace(RUN_RECORD, WORK_DIR_RUN_RECORD);
    return false;
  }
  platform::delete_file(RUN_RECORD);
  return true;
}

bool read_run_record(const char* path, RunRecord& record) {
  platform::Stream* file = platform::open_stream(path, "rb");
  if (file == nullptr) return false;
  bool valid = parse_record(file, record);
  platform::close_stream(file);
  return valid;
}
