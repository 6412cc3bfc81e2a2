// What the package does with each member: the lines of codlings.ndx before they are written.
#pragma once

#include <string>
#include <vector>

#include "index/index_line.h"
#include "make_descriptions.h"
#include "make_edition.h"
#include "make_progress.h"

namespace codldiff {

// The change markers of codlings.ndx.
enum class Change : char {
  changed = REBUILT_MARKER,
  added = DELIVERED_MARKER,
  removed = DROPPED_MARKER,
  kept = KEPT_MARKER,
};

struct PlanEntry {
  std::string name;  // as the new edition spells it, else as the old one does
  Change change;
  const Member* old_member;  // null when the old edition has none
  const Member* new_member;  // null when removed, and for codlings.ndx, which the package makes
  std::string description;
  // The same bytes under another spelling: delivered (as changed or added, whichever is
  // smaller), since a kept member keeps its old spelling in the rebuilt archive.
  bool respelled = false;
};

struct Plan {
  std::vector<PlanEntry> entries;  // in name order, case ignored, codlings.ndx among them

  // The entries whose new version lies in the starting directory after a rebuild: the changed
  // and the added members, codlings.ndx included.
  size_t delivered_count() const;
};

// Joins the two editions by name (case ignored) and compares their content. codlings.ndx is a
// changed member of every new edition; an old edition's codlings.ndx becomes that entry. A member
// of the same bytes whose spelling changed is a respelled changed member. Refuses a description
// of a name that neither edition holds. Each name compared counts in progress.
Plan make_plan(const Edition& old_edition, const Edition& new_edition,
               const Descriptions& descriptions, Refusals& refusals, Progress& progress);

// Byte-for-byte equality of two files; false when either cannot be read.
bool same_content(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace codldiff
