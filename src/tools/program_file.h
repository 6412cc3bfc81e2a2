// Which file a program path names: DOS runs "LHA" as LHA.COM or else LHA.EXE.
#pragma once

// The longest path a program file may have; a path to which ".COM" or ".EXE" is appended may have
// four characters less.
constexpr unsigned PROGRAM_FILE_LIMIT = 78;

// The program file for path: the path itself when the last of its points and separators ('.',
// '\', '/', ':') is a point; otherwise the path with ".COM" appended, or else with ".EXE". The
// file must exist and be executable. Null when there is none or the path is too long. The result
// lies in a buffer that the next call overwrites.
const char* find_program_file(const char* path);
