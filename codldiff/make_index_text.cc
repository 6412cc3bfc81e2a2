/*
 * Turns a finished plan into the text of the three index files and counts their lines. The plan's
 * entry order becomes the line order, and each function picks its entries by change or by old
 * member. The change of every entry must be settled before these run, and ndx_text comes before
 * new_text, which needs the digest of the written .ndx.
 */
#include "make_index_text.h"

#include <algorithm>

namespace codldiff {
namespace {

std::string name_field(const std::string& name) {
  std::string field = name;
  // resize pads a shorter name with blanks and cuts a longer one, so what follows starts in the
  // same column on each line.
  field.resize(NAME_FIELD_WIDTH, ' ');
  return field;
}

std::string member_line(const std::string& name, const std::string& digest) {
  return name_field(name) + " " + digest + "\n";
}

std::string tag_line(const std::string& tag) { return tag + "\n"; }

}  // namespace

std::string ndx_text(const Plan& plan) {
  std::string text;
  for (const PlanEntry& entry : plan.entries) {
    // The enum's value is the marker character itself.
    text += static_cast<char>(entry.change);
    text += " " + name_field(entry.name);
    std::string description = cut_description(entry.description, DESCRIPTION_WIDTH);
    if (!description.empty()) text += " " + description;
    text += "\n";
  }
  return text;
}

std::string old_text(const std::string& tag, const Plan& plan, const DigestOf& digest_of) {
  std::string text = tag_line(tag);
  for (const PlanEntry& entry : plan.entries)
    if (entry.old_member)
      text += member_line(entry.old_member->name, digest_of(*entry.old_member));
  return text;
}

std::string new_text(const std::string& tag, const Plan& plan, const DigestOf& digest_of,
                     const std::string& ndx_digest) {
  std::string text = tag_line(tag);
  for (const PlanEntry& entry : plan.entries) {
    // Kept and removed entries get no line here, though they do have one in the .ndx.
    if (entry.change != Change::changed && entry.change != Change::added) continue;
    // Among delivered entries only codlings.ndx has no new member.
    text += member_line(entry.name, entry.new_member ? digest_of(*entry.new_member) : ndx_digest);
  }
  return text;
}

size_t ndx_line_count(const Plan& plan) { return plan.entries.size(); }

size_t old_line_count(const Plan& plan) {
  // The 1 is the tag line: three entries of which two have an old member give 3 lines. The
  // condition must stay the same as in old_text.
  return 1 + std::count_if(plan.entries.begin(), plan.entries.end(),
                           [](const PlanEntry& entry) { return entry.old_member != nullptr; });
}

size_t new_line_count(const Plan& plan) { return 1 + plan.delivered_count(); }

}  // namespace codldiff
