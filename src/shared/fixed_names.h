// The fixed names of a run: the index files it reads, the working directory and the response file
// it makes beside them, and the delta applier with the file it writes. All are relative to the
// starting directory unless said otherwise; the producer of update packages keeps a package's
// members clear of them by these same names.
#pragma once

#include <string_view>

// The three index files of an update package, as opened and as named in messages.
constexpr const char* NDX_FILE_NAME = "codlings.ndx";
constexpr const char* OLD_FILE_NAME = "codlings.old";
constexpr const char* NEW_FILE_NAME = "codlings.new";
constexpr const char* NDX_DISPLAY_NAME = "CODLINGS.NDX";
constexpr const char* OLD_DISPLAY_NAME = "CODLINGS.OLD";
constexpr const char* NEW_DISPLAY_NAME = "CODLINGS.NEW";

// The working directory that the old archive is extracted into, and the prefix that names a file
// in it.
constexpr const char* WORK_DIR = "$odl$.wrk";
constexpr const char* WORK_DIR_PREFIX = "$odl$.wrk\\";

// The state record of a run (shared/run_record.h): in WORK_DIR while it exists, in the starting
// directory only while WORK_DIR is being made or removed; a new version is written under the
// draft name first. Longer than a member name, so no member can take these names.
constexpr const char* RUN_RECORD = ".codlgen-state";
constexpr const char* RUN_RECORD_DRAFT = ".codlgen-state.new";
constexpr const char* WORK_DIR_RUN_RECORD = "$odl$.wrk\\.codlgen-state";
constexpr const char* WORK_DIR_RUN_RECORD_DRAFT = "$odl$.wrk\\.codlgen-state.new";

// The directory in WORK_DIR where the run keeps the delta files that rebuilt members replace.
constexpr const char* KEPT_DELTAS_NAME = ".deltas";

// How the name of a private directory begins that a stand-in program makes in the directory it
// works in, and removes again unless it is killed.
constexpr const char* STANDIN_DIR_PREFIX = ".standin-";

// The starting directory seen from WORK_DIR: the prefix that names a file there.
constexpr char PARENT_DIR_PREFIX[] = "..\\";

// The response file that names every member of the new edition, and the argument that hands it
// to the pack program.
constexpr const char* RESPONSE_FILE = "codlgen.rsp";
constexpr const char* RESPONSE_FILE_ARGUMENT = "@codlgen.rsp";

// The delta applier: its own name, its file as run from WORK_DIR, and the file it writes there.
constexpr const char* APPLIER_NAME = "MENDO.EXE";
constexpr const char* APPLIER_FILE = "..\\MENDO.EXE";
constexpr const char* APPLIER_OUTPUT = "$$$.$$$";

// Each name that is made from another spells it.
static_assert(std::string_view(WORK_DIR_RUN_RECORD).size() ==
                  std::string_view(WORK_DIR_PREFIX).size() + std::string_view(RUN_RECORD).size() &&
              std::string_view(WORK_DIR_RUN_RECORD).starts_with(WORK_DIR_PREFIX) &&
              std::string_view(WORK_DIR_RUN_RECORD).ends_with(RUN_RECORD) &&
              std::string_view(WORK_DIR_RUN_RECORD_DRAFT).size() ==
                  std::string_view(WORK_DIR_PREFIX).size() + std::string_view(RUN_RECORD_DRAFT).size() &&
              std::string_view(WORK_DIR_RUN_RECORD_DRAFT).starts_with(WORK_DIR_PREFIX) &&
              std::string_view(WORK_DIR_RUN_RECORD_DRAFT).ends_with(RUN_RECORD_DRAFT) &&
              std::string_view(RUN_RECORD_DRAFT).starts_with(RUN_RECORD));
static_assert(std::string_view(WORK_DIR_PREFIX).size() == std::string_view(WORK_DIR).size() + 1 &&
              std::string_view(WORK_DIR_PREFIX).starts_with(WORK_DIR));
static_assert(std::string_view(RESPONSE_FILE_ARGUMENT).size() == std::string_view(RESPONSE_FILE).size() + 1 &&
              std::string_view(RESPONSE_FILE_ARGUMENT).ends_with(RESPONSE_FILE));
static_assert(std::string_view(APPLIER_FILE).size() ==
                  std::string_view(PARENT_DIR_PREFIX).size() + std::string_view(APPLIER_NAME).size() &&
              std::string_view(APPLIER_FILE).starts_with(PARENT_DIR_PREFIX) &&
              std::string_view(APPLIER_FILE).ends_with(APPLIER_NAME));
