// The fixed names of a run: the index files it reads, the working directory, the state record and
// the response file it makes beside them, the delta applier with the file it writes, and how an
// archive's name begins. All are relative to the starting directory unless said otherwise; the
// producer of update packages keeps a package's members clear of them by these same names. A
// name made of others is composed from them (composed_name.h), so each part is spelled once.
#pragma once

#include "shared/composed_name.h"

// The three index files of an update package, as opened and as named in messages.
constexpr char NDX_FILE_NAME[] = "codlings.ndx";
constexpr char OLD_FILE_NAME[] = "codlings.old";
constexpr char NEW_FILE_NAME[] = "codlings.new";
inline constexpr auto NDX_DISPLAY = upper_cased(NDX_FILE_NAME);
inline constexpr auto OLD_DISPLAY = upper_cased(OLD_FILE_NAME);
inline constexpr auto NEW_DISPLAY = upper_cased(NEW_FILE_NAME);
constexpr const char* NDX_DISPLAY_NAME = NDX_DISPLAY.text;
constexpr const char* OLD_DISPLAY_NAME = OLD_DISPLAY.text;
constexpr const char* NEW_DISPLAY_NAME = NEW_DISPLAY.text;

// The working directory that the old archive is extracted into, and the prefix that names a file
// in it.
constexpr char WORK_DIR[] = "$odl$.wrk";
inline constexpr auto WORK_DIR_PREFIX_NAME = joined(WORK_DIR, "\\");
constexpr const char* WORK_DIR_PREFIX = WORK_DIR_PREFIX_NAME.text;

// The state record of a run (shared/run_record.h): in WORK_DIR while it exists, in the starting
// directory only while WORK_DIR is being made or removed; a new version is written under the
// draft name first. Longer than a member name, so no member can take these names.
constexpr char RUN_RECORD[] = ".codlgen-state";
inline constexpr auto RUN_RECORD_DRAFT_NAME = joined(RUN_RECORD, ".new");
constexpr const char* RUN_RECORD_DRAFT = RUN_RECORD_DRAFT_NAME.text;
inline constexpr auto WORK_DIR_RUN_RECORD_NAME = joined(WORK_DIR_PREFIX_NAME.text, RUN_RECORD);
constexpr const char* WORK_DIR_RUN_RECORD = WORK_DIR_RUN_RECORD_NAME.text;
inline constexpr auto WORK_DIR_RUN_RECORD_DRAFT_NAME =
    joined(WORK_DIR_PREFIX_NAME.text, RUN_RECORD_DRAFT_NAME.text);
constexpr const char* WORK_DIR_RUN_RECORD_DRAFT = WORK_DIR_RUN_RECORD_DRAFT_NAME.text;

// The directory in WORK_DIR where the run keeps the delta files that rebuilt members replace
// (rebuild/kept_deltas.h). It begins with a point, which no DOS name does.
constexpr char KEPT_DELTAS_NAME[] = ".deltas";

// How the name of a private directory begins that a stand-in program makes in the directory it
// works in, and removes again unless it is killed.
constexpr char STANDIN_DIR_PREFIX[] = ".standin-";

// The starting directory seen from WORK_DIR: the prefix that names a file there.
constexpr char PARENT_DIR_PREFIX[] = "..\\";

// The response file that names every member of the new edition, and the argument that hands it
// to the pack program.
constexpr char RESPONSE_FILE[] = "codlgen.rsp";
inline constexpr auto RESPONSE_FILE_ARGUMENT_NAME = joined("@", RESPONSE_FILE);
constexpr const char* RESPONSE_FILE_ARGUMENT = RESPONSE_FILE_ARGUMENT_NAME.text;

// The delta applier: its own name, its file as run from WORK_DIR, and the file it writes there.
constexpr char APPLIER_NAME[] = "MENDO.EXE";
inline constexpr auto APPLIER_FILE_NAME = joined(PARENT_DIR_PREFIX, APPLIER_NAME);
constexpr const char* APPLIER_FILE = APPLIER_FILE_NAME.text;
constexpr char APPLIER_OUTPUT[] = "$$$.$$$";

// What an archive's name begins with, before its edition tag, a point and its type.
constexpr char ARCHIVE_NAME_PREFIX[] = "CODL";
