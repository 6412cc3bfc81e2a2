// The child-program service: finding programs and running them one at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest candidate that locate_on_path forms along PATH. It sets the longest PATH element
// from which a program is found: the element, a backslash and the program's name must fit it.
// (The install of the stand-ins reads it from here, to warn about a directory too long for it.)
constexpr size_t PATH_CANDIDATE_LENGTH = 67;

// The path under which a program file is found: the name itself when the current directory has an
// entry of that name, else the first existing candidate along PATH (element, a backslash unless the
// element ends in a separator, the name); null for none. A PATH element too long for a candidate
// of PATH_CANDIDATE_LENGTH characters is skipped. A result found along PATH lies in a buffer that
// the next call overwrites.
const char* locate_on_path(const char* name);

// Runs a program file and waits for it. argv[0] is the program's own name and is not passed on as
// an argument; the arguments after it form the command line, which DOS would build by joining them
// with one blank, and which may hold at most 127 characters.
//
// Which argument is an option text is fixed by the run each function serves:
// - run_child runs an archive program, whose argv[1] is always its option text ("e -a1",
//   "a -!@ -e"): that argument reaches the child as the words its blanks (spaces and tabs)
//   separate, as DOS splits a command line. Every other argument reaches it as one word, blanks
//   and all (an archive path in a directory with blanks).
// - run_child_path runs the delta applier, whose arguments are all file names: each reaches the
//   child as one word.
//
// The program file is the path itself when its last point comes after its last separator, else
// the path with ".COM" and then ".EXE" appended; it must exist and be executable.
//
// Returns the child's exit code in the low 8 bits and its termination type in the high 8 bits: 0
// for a normal end, 1 for a child ended by a signal (whose number is then in the low 8 bits).
// Returns -1 when no child started: the program file was not found, the command line was too
// long, or the host refused to start it. (The -2 and -3 of a failed memory swap cannot occur on
// this host.)
//
// run_child searches no PATH. run_child_path, when the program file was not found, the path has
// at most 12 characters and PATH is set, tries each absolute PATH element followed by a backslash
// and the program's file name without its directory part ("..\MENDO.EXE" is looked for as
// MENDO.EXE); empty and relative elements are skipped, since the current directory is then one
// full of extracted archive content. The first attempt that is not "not found" gives the status;
// an element too long for the 79-character path is skipped, never cut short.
int16_t run_child(const char* path, const char* const argv[]);
int16_t run_child_path(const char* path, const char* const argv[]);

// The memory policy while children run. No memory needs releasing on this host, so they do
// nothing.
void swap_to_current_dir();
void disable_child_swapping();
void enable_child_swapping();
