// The fixed names of a run: the index files it reads, the working directory and the response file
// it makes beside them, the delta applier with the file it writes, and how an archive's name
// begins. All are relative to the starting directory unless said otherwise; the producer of
// update packages keeps a package's members clear of them by these same names. A name made of
// others is composed from them (composed_name.h), so each part is spelled once.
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
