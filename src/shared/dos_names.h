// What a DOS name may be. The bytes no DOS file name may hold and the two directory names are the
// ground rules; each program that takes names from untrusted input checks them by the variant
// made for it below, so that a name one of them accepts is one the others take where they meet
// it (a package that codldiff writes is one that codlgen and the stand-ins unpack).
#pragma once

#include <string_view>

// A byte that no DOS file name may hold: a control character below 0x20 or one of \ / : * ? " < >
// |. Such a byte could name another directory, act as a wildcard or end a name early.
bool is_forbidden_in_name(char c);

// Whether the text holds a byte that is_forbidden_in_name refuses.
bool holds_forbidden_character(std::string_view text);

// "." and "..": they name a directory, never a member.
bool is_directory_name(std::string_view name);

// ---- The variants ----------------------------------------------------------------------------

// codlgen, for a member name read from an index file before it becomes part of a path: no
// forbidden byte and no directory name. An empty name passes: the stages that use it keep their
// behaviour for it.
bool is_valid_member_name(std::string_view name);

// codlgen, for an edition tag read from an index file, which becomes part of an archive's name:
// no forbidden byte.
bool is_valid_edition_tag(std::string_view tag);

// The stand-ins, for the last component of an archive member they unpack: a DOS file name
// neither empty nor starting with a point, with no control byte (a zero byte included). The
// separators are dealt with before, as the path of the member.
bool is_unpackable_name(std::string_view name);

// codldiff, for a member of the new edition: a plain DOS 8.3 name, one to eight characters,
// optionally a point and one to three more, of letters, digits and the punctuation DOS allows,
// and not a device name.
bool is_plain_dos_name(std::string_view name);
