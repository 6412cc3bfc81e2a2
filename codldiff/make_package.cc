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

// The digest of every member file that an index line names, taken once each.
class MemberDigests {
 public:
  bool take(const Member* member, std::string& error) {
    if (!member || digests_.count(member)) return true;
    std::string reason;
    std::string digest = digest_of_file(member->path, reason);
    if (digest.empty()) {
      error = "cannot read " + member->path.string() + ": " + reason;
      return false;
    }
    digests_[member] = digest;
    return true;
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
void choose_smaller_delivery(PlanEntry& entry, const fs::path& delta) {
  long long delta_size = size_of(delta);
  long long whole_size = size_of(entry.new_member->path);
  if (delta_size >= 0 && delta_size < whole_size) return;
  std::error_code error;
  fs::remove(delta, error);
  entry.change = Change::added;
}

// Makes what the package delivers for one entry: a delta for a changed member, the whole file
// for an added one.
std::string deliver(PlanEntry& entry, const fs::path& scratch, Package& package) {
  if (entry.change == Change::changed && entry.new_member) {
    fs::path delta = scratch / entry.name;
    std::string error = make_delta(fs::absolute(entry.old_member->path),
                                   fs::absolute(entry.new_member->path), fs::absolute(delta));
    if (!error.empty()) return "delta of " + entry.name + ": " + error;
    if (entry.respelled) choose_smaller_delivery(entry, delta);
    if (entry.change == Change::changed) package.files.push_back({entry.name, delta});
  }
  if (entry.change == Change::added) package.files.push_back({entry.name, entry.new_member->path});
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
  progress.start("packing", plan.entries.size());
  for (PlanEntry& entry : plan.entries) {
    error = deliver(entry, scratch, package);
    if (error.empty() && member_digests.take(entry.old_member, error))
      member_digests.take(entry.new_member, error);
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
