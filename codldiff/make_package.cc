#include "make_package.h"

#include <cstdlib>
#include <map>
#include <system_error>

#include "make_delta.h"
#include "make_digest.h"
#include "make_files.h"
#include "make_index_text.h"

namespace codldiff {
namespace fs = std::filesystem;

namespace {

// Writes one index file into scratch and takes its digest.
std::string write_index(const fs::path& scratch, const std::string& name, const std::string& text,
                        Package& package, std::string& error) {
  fs::path path = scratch / name;
  std::string reason = write_new_file(path, text);
  if (!reason.empty()) {
    error = "cannot write " + path.string() + ": " + reason;
    return "";
  }
  package.files.push_back({name, path});
  std::string digest = digest_of_file(path, reason);
  if (digest.empty()) error = "cannot read " + path.string() + ": " + reason;
  return digest;
}

// Where codldiff keeps the copies of the members it ships, under names that no 8.3 member name
// can take from a delta or an index file beside them.
constexpr const char* OLD_COPIES = "old-copies";
constexpr const char* NEW_COPIES = "new-copies";

// The digest of every member file that an index line names, taken once each from the bytes given:
// for a delivered member those of its copy.
class MemberDigests {
 public:
  bool take(const Member* member, const fs::path& bytes, std::string& error) {
    if (!member || digests_.count(member)) return true;
    std::string reason;
    std::string digest = digest_of_file(bytes, reason);
    if (digest.empty()) {
      error = "cannot read " + bytes.string() + ": " + reason;
      return false;
    }
    digests_[member] = digest;
    return true;
  }
  bool take(const Member* member, std::string& error) {
    return !member || take(member, member->path, error);
  }
  std::string operator()(const Member& member) const { return digests_.at(&member); }

 private:
  std::map<const Member*, std::string> digests_;
};

// The size of a file, or -1 when it is unknown.
long long size_of(const fs::path& file) {
  std::error_code error;
  uintmax_t size = fs::file_size(file, error);
  return error ? -1 : static_cast<long long>(size);
}

// A respelled member goes as a delta only when that is smaller than its whole file; either way
// codlgen writes it under the new spelling.
void choose_smaller_delivery(PlanEntry& entry, const fs::path& delta, const fs::path& whole) {
  long long delta_size = size_of(delta);
  long long whole_size = size_of(whole);
  if (delta_size >= 0 && delta_size < whole_size) return;
  std::error_code error;
  fs::remove(delta, error);
  entry.change = Change::added;
}

// The member's bytes in a copy of codldiff's own, which nothing else changes while the package is
// made: its digest and its delta come from the copy, and the copy is what the package ships.
bool copy_member(const Member& member, const fs::path& dir, fs::path& copy, std::string& error) {
  copy = dir / member.name;
  error = copy_to_new_file(member.path, copy);
  return error.empty();
}

// Makes what the package delivers for one entry (a delta for a changed member, the whole file for
// an added one) and takes the digests of its members.
std::string deliver(PlanEntry& entry, const fs::path& scratch, Package& package,
                    MemberDigests& digests) {
  std::string error;
  bool delivered =
      (entry.change == Change::changed || entry.change == Change::added) && entry.new_member;
  if (!delivered) {
    if (digests.take(entry.old_member, error)) digests.take(entry.new_member, error);
    return error;
  }
  fs::path new_copy, old_copy;
  if (!copy_member(*entry.new_member, scratch / NEW_COPIES, new_copy, error) ||
      !digests.take(entry.new_member, new_copy, error))
    return error;
  if (entry.change == Change::changed) {
    if (!copy_member(*entry.old_member, scratch / OLD_COPIES, old_copy, error) ||
        !digests.take(entry.old_member, old_copy, error))
      return error;
    fs::path delta = scratch / entry.name;
    error = make_delta(old_copy, new_copy, delta);
    if (!error.empty()) return "delta of " + entry.name + ": " + error;
    if (entry.respelled) choose_smaller_delivery(entry, delta, new_copy);
    if (entry.change == Change::changed) package.files.push_back({entry.name, delta});
  } else if (!digests.take(entry.old_member, error)) {
    return error;
  }
  if (entry.change == Change::added) package.files.push_back({entry.name, new_copy});
  return "";
}

}  // namespace

ScratchDir::ScratchDir() {
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "codldiff-XXXXXX").string();
  if (!error && mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

Package build_package(Plan& plan, const std::string& old_tag, const std::string& new_tag,
                      const fs::path& scratch, Progress& progress, std::string& error) {
  Package package;
  MemberDigests member_digests;
  std::error_code made;
  for (const char* copies : {OLD_COPIES, NEW_COPIES}) {
    if (!fs::create_directory(scratch / copies, made) && made) {
      error = "cannot create " + (scratch / copies).string() + ": " + made.message();
      return package;
    }
  }
  progress.start("packing", plan.entries.size());
  for (PlanEntry& entry : plan.entries) {
    error = deliver(entry, scratch, package, member_digests);
    if (!error.empty()) return package;
    progress.advance();
  }
  progress.finish();
  // codlings.new records the digest of codlings.ndx, so the .ndx is written first.
  package.digests.ndx = write_index(scratch, NDX_FILE_NAME, ndx_text(plan), package, error);
  if (!error.empty()) return package;
  std::string old_index = old_text(old_tag, plan, std::cref(member_digests));
  std::string new_index = new_text(new_tag, plan, std::cref(member_digests), package.digests.ndx);
  package.digests.old_index = write_index(scratch, OLD_FILE_NAME, old_index, package, error);
  if (error.empty())
    package.digests.new_index = write_index(scratch, NEW_FILE_NAME, new_index, package, error);
  return package;
}

std::string install_package(const Package& package, const fs::path& out_dir) {
  std::error_code error;
  bool made_dir = fs::create_directory(out_dir, error);
  if (error) return "cannot create " + out_dir.string() + ": " + error.message();
  std::vector<fs::path> copied;
  std::string reason;
  for (const PackageFile& file : package.files) {
    fs::path target = out_dir / file.name;
    reason = copy_to_new_file(file.source, target);
    if (!reason.empty()) break;
    copied.push_back(target);
  }
  if (reason.empty()) return "";
  for (const fs::path& path : copied) fs::remove(path, error);
  if (made_dir) fs::remove(out_dir, error);
  return reason;
}

}  // namespace codldiff
