// The settings record of a codlgen program file (index/settings_record.h): found in its section,
// checked, read, and written into a copy of the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "codldiff/program_sections.h"
#include "index/digest_settings.h"
#include "index/settings_record.h"

namespace codldiff {

struct ProgramSettings {
  SettingsRecord record;
  SectionPlace place;
};

// The whole file; empty, and the system's reason in problem, when it cannot be read or is no
// regular file (never waiting on a FIFO or a device).
std::optional<ProgramImage> read_program_file(const std::filesystem::path& file,
                                              std::string& problem);

// The program's settings record, when its section is there, of the record's size, and holds a
// record of this layout with values a codlgen takes; otherwise why not, in problem.
std::optional<ProgramSettings> find_program_settings(const ProgramImage& image, std::string& problem);

// The settings a record holds; the digests point into the record.
DigestSettings settings_of(const ProgramSettings& found);

// Puts the record for settings in place of the one found (and, in a Windows image, the new
// checksum).
void write_program_settings(ProgramImage& image, const ProgramSettings& found,
                            const DigestSettings& settings);

}  // namespace codldiff
