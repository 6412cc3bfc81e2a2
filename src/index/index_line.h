// The layout of index lines, for the program that reads them and the one that writes them.
//
// A line of codlings.ndx: the change marker in column 0, a blank, the name field from column 2,
// then optionally a blank and a description. Slot 0 of codlings.old and codlings.new holds the
// edition tag; every later line is a member line: the name field from column 0, a blank, and the
// member's digest from column 13.
#pragma once

#include "shared/name_field.h"

constexpr int NDX_MARKER_COLUMN = 0;
constexpr int NDX_NAME_COLUMN = 2;

constexpr int TAG_SLOT = 0;
constexpr int FIRST_MEMBER_SLOT = 1;
constexpr int MEMBER_NAME_COLUMN = 0;
constexpr int MEMBER_DIGEST_COLUMN = MEMBER_NAME_COLUMN + NAME_FIELD_WIDTH + 1;

// The change markers as the producer writes them. '|' drops a member too; a reader takes any
// marker that is none of these as "kept".
constexpr char REBUILT_MARKER = '*';
constexpr char DELIVERED_MARKER = '+';
constexpr char DROPPED_MARKER = '-';
constexpr char DROPPED_MARKER_TOO = '|';
constexpr char KEPT_MARKER = ' ';

enum class NdxChange {
  rebuilt,    // rebuilt from its delta into the starting directory
  delivered,  // delivered whole into the starting directory
  dropped,    // not part of the new edition
  kept,       // kept from the old edition, in the working directory
  none,       // a kept line whose name field starts with a blank: it lists no member
};

// What a usable line of codlings.ndx does with its member.
constexpr NdxChange ndx_change(const char* line) {
  switch (line[NDX_MARKER_COLUMN]) {
    case REBUILT_MARKER:
      return NdxChange::rebuilt;
    case DELIVERED_MARKER:
      return NdxChange::delivered;
    case DROPPED_MARKER:
    case DROPPED_MARKER_TOO:
      return NdxChange::dropped;
    default:
      return line[NDX_NAME_COLUMN] == ' ' ? NdxChange::none : NdxChange::kept;
  }
}

// The member of a rebuilt or delivered line lies in the starting directory.
constexpr bool lies_in_starting_directory(NdxChange change) {
  return change == NdxChange::rebuilt || change == NdxChange::delivered;
}

// Whether the line's name becomes a path of the new edition: the name checks must cover exactly
// these names.
constexpr bool names_a_new_member(NdxChange change) {
  return change != NdxChange::dropped && change != NdxChange::none;
}
