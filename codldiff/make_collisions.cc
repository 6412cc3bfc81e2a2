#include "make_collisions.h"

#include <string_view>
#include <vector>

#include "make_names.h"
#include "shared/archiver_table.h"

namespace codldiff {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return compare_names_ignoring_case(a, b) == 0;
}

// The program with its extension, if any, replaced by .COM: DOS runs a .COM before an .EXE of
// the same name.
std::string as_com_program(std::string_view program) {
  return std::string(program.substr(0, program.rfind('.'))) + ".COM";
}

// The programs codlgen starts, in every form it looks for in the starting directory: each
// archiver of the archiver table as .COM before its own name, the applier by its full name.
std::vector<std::string> program_names() {
  std::vector<std::string> names;
  for (const ArchiverEntry& entry : archiver_table) {
    for (const char* program : {entry.unpack_program, entry.pack_program}) {
      names.push_back(as_com_program(program));
      names.push_back(program);
    }
  }
  names.push_back(APPLIER_NAME);
  return names;
}

// The form of a program that the name takes, in the spelling codlgen looks for; empty for none.
std::string program_named(std::string_view name) {
  for (const std::string& program : program_names())
    if (same_name(name, program)) return program;
  return "";
}

bool is_new_archive_name(std::string_view name, const std::string& new_tag) {
  for (const ArchiverEntry& entry : archiver_table)
    if (same_name(name, ARCHIVE_NAME_PREFIX + new_tag + "." + entry.type)) return true;
  return false;
}

bool is_delivered(const PlanEntry& entry) {
  return entry.new_member && (entry.change == Change::changed || entry.change == Change::added);
}

void refuse_delivered_name(const PlanEntry& entry, const std::string& new_tag,
                           Refusals& refusals) {
  const std::string& name = entry.new_member->name;
  if (std::string program = program_named(name); !program.empty())
    refusals.add("new edition: " + name + " would be delivered where codlgen looks for " +
                 program + " first, and would run in the place of that program");
  else if (is_new_archive_name(name, new_tag))
    refusals.add("new edition: " + name +
                 " would be delivered under the new archive's name, which codlgen then refuses "
                 "to write");
}

void refuse_applier_output(const Member* member, const char* label, Refusals& refusals) {
  if (member && same_name(member->name, APPLIER_OUTPUT))
    refusals.add(std::string(label) + ": " + member->name +
                 " is the name of the file that the delta applier writes during a rebuild");
}

}  // namespace

void refuse_rebuild_collisions(const Plan& plan, const std::string& old_tag,
                               const std::string& new_tag, Refusals& refusals) {
  if (same_name(old_tag, new_tag))
    refusals.add("the old and the new edition tag are the same, \"" + old_tag + "\" and \"" +
                 new_tag + "\" (case ignored), so both archives would have one name");
  for (const PlanEntry& entry : plan.entries) {
    refuse_applier_output(entry.old_member, "old edition", refusals);
    refuse_applier_output(entry.new_member, "new edition", refusals);
    if (is_delivered(entry)) refuse_delivered_name(entry, new_tag, refusals);
  }
}

}  // namespace codldiff
