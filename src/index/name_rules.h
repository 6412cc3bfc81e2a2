// What a name read from an index file may be, before it becomes part of a path: shared by the
// checks of codlgen and by the producer of update packages, so that a package the producer
// accepts is one that codlgen takes.
#pragma once

// A byte that no DOS file name may hold: a control character below 0x20 or one of \ / : * ? " < >
// |. Such a byte could name another directory, act as a wildcard or end a name early.
bool is_forbidden_in_name(char c);

// Whether the terminated text holds a byte that is_forbidden_in_name refuses.
bool holds_forbidden_character(const char* text);

// "." and "..": they name a directory, never a member.
bool is_directory_name(const char* name);

// A member name that may become a path: no forbidden byte and no directory name. An empty name
// passes: the stages that use it keep their behaviour for it.
bool is_valid_member_name(const char* name);
