/*
 * Takes a program file's settings record from the image to a checked copy and back.
 * find_program_settings finds the section, copies the record out and accepts it only after its
 * size, its header and its values have passed. The place it returns is what write_program_settings
 * later writes to, so both need the same image or an unchanged copy of it.
 */
#include "codldiff/program_settings.h"

#include <cstring>

#include "codldiff/regular_files.h"

namespace codldiff {
namespace {

// Put together byte by byte, so the result does not depend on the host's byte order: 02 01 gives
// 0x0102, which is 258.
uint16_t little_endian(const uint8_t (&bytes)[2]) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::string magic_problem(const SettingsRecord& record) {
  // The order matters: the layout and size fields mean something only once the magic has matched.
  if (std::memcmp(record.magic, SETTINGS_MAGIC, SETTINGS_MAGIC_LENGTH) != 0)
    return std::string("has a section ") + SETTINGS_SECTION_NAME + " that holds no codlgen settings";
  if (little_endian(record.layout) != SETTINGS_LAYOUT)
    return "holds settings of layout " + std::to_string(little_endian(record.layout)) +
           "; this codldiff reads layout " + std::to_string(SETTINGS_LAYOUT);
  if (little_endian(record.size) != SETTINGS_RECORD_SIZE)
    return "holds a settings record that says it has " + std::to_string(little_endian(record.size)) +
           " bytes, not " + std::to_string(SETTINGS_RECORD_SIZE);
  return "";
}

}  // namespace

std::optional<ProgramImage> read_program_file(const std::filesystem::path& file,
                                              std::string& problem) {
  std::optional<std::string> bytes = read_whole_file(file, problem);
  if (!bytes) return std::nullopt;
  return ProgramImage(bytes->begin(), bytes->end());
}

std::optional<ProgramSettings> find_program_settings(const ProgramImage& image, std::string& problem) {
  std::string why;
  std::optional<SectionPlace> place = find_section(image, SETTINGS_SECTION_NAME, why);
  if (!place) {
    problem = why;
    // Depends on the wording of find_section's reasons; a change there would drop this addition.
    if (why.starts_with("has no section")) problem += ": it is not a codlgen program";
    return std::nullopt;
  }
  // An exact match is needed, since the whole record is copied out here and written back over the
  // same bytes later.
  if (place->size != SETTINGS_RECORD_SIZE) {
    problem = std::string("has a section ") + SETTINGS_SECTION_NAME + " of " +
              std::to_string(place->size) + " bytes, not the " +
              std::to_string(SETTINGS_RECORD_SIZE) + " of a settings record";
    return std::nullopt;
  }
  ProgramSettings found{};
  std::memcpy(&found.record, image.data() + place->offset, SETTINGS_RECORD_SIZE);
  found.place = *place;
  // An empty text means that the record passed, so problem is left empty on success.
  problem = magic_problem(found.record);
  if (!problem.empty()) return std::nullopt;
  DigestSettings settings{};
  // Only the verdict is used here. The settings point into the record, so callers get theirs from
  // settings_of with the ProgramSettings they hold.
  if (!read_settings_record(found.record, settings)) {
    problem = "holds a settings record with values that no codlgen takes";
    return std::nullopt;
  }
  return found;
}

DigestSettings settings_of(const ProgramSettings& found) {
  DigestSettings settings{};
  // The result is not tested because find_program_settings accepted this record. found must
  // outlive the settings returned.
  read_settings_record(found.record, settings);
  return settings;
}

void write_program_settings(ProgramImage& image, const ProgramSettings& found,
                            const DigestSettings& settings) {
  SettingsRecord record = make_settings_record(settings);
  std::memcpy(image.data() + found.place.offset, &record, SETTINGS_RECORD_SIZE);
  // The checksum covers the record's bytes, so it is computed after they are in place.
  if (found.place.format == ProgramFormat::windows) update_windows_checksum(image);
}

}  // namespace codldiff
