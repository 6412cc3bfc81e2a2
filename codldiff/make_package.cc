#include "make_package.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "make_delta.h"
#include "make_digest.h"
#include "make_index_text.h"

namespace codldiff {
namespace fs = std::filesystem;

namespace {

bool write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Writes one index file into scratch and takes its digest; empty when either fails.
std::string write_index(const fs::path& scratch, const std::string& name, const std::string& text,
                        Package& package) {
  fs::path path = scratch / name;
  if (!write_file(path, text)) return "";
  package.files.push_back({name, path});
  return digest_of_file(path);
}

// The digest of every member file that an index line names; the first unreadable one is kept.
struct MemberDigests {
  std::string unreadable;
  std::string operator()(const Member& member) {
    std::string digest = digest_of_file(member.path);
    if (digest.empty() && unreadable.empty()) unreadable = member.path.string();
    return digest;
  }
};

std::string make_deltas(const Plan& plan, const fs::path& scratch, Package& package) {
  for (const PlanEntry& entry : plan.entries) {
    if (entry.change == Change::added) package.files.push_back({entry.name, entry.new_member->path});
    if (entry.change != Change::changed || !entry.new_member) continue;
    fs::path delta = scratch / entry.name;
    std::string error = make_delta(fs::absolute(entry.old_member->path),
                                   fs::absolute(entry.new_member->path), fs::absolute(delta));
    if (!error.empty()) return "delta of " + entry.name + ": " + error;
    package.files.push_back({entry.name, delta});
  }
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

Package build_package(const Plan& plan, const std::string& old_tag, const std::string& new_tag,
                      const fs::path& scratch, std::string& error) {
  Package package;
  error = make_deltas(plan, scratch, package);
  if (!error.empty()) return package;
  // codlings.new records the digest of codlings.ndx, so the .ndx is written first.
  MemberDigests member_digests;
  package.digests.ndx = write_index(scratch, NDX_FILE_NAME, ndx_text(plan), package);
  std::string old_index = old_text(old_tag, plan, std::ref(member_digests));
  std::string new_index = new_text(new_tag, plan, std::ref(member_digests), package.digests.ndx);
  if (!member_digests.unreadable.empty()) {
    error = "cannot read " + member_digests.unreadable + " in full";
    return package;
  }
  package.digests.old_index = write_index(scratch, OLD_FILE_NAME, old_index, package);
  package.digests.new_index = write_index(scratch, NEW_FILE_NAME, new_index, package);
  if (package.digests.ndx.empty() || package.digests.old_index.empty() ||
      package.digests.new_index.empty())
    error = "cannot write the index files in " + scratch.string();
  return package;
}

std::string install_package(const Package& package, const fs::path& out_dir) {
  std::error_code error;
  bool made_dir = fs::create_directory(out_dir, error);
  if (error) return "cannot create " + out_dir.string() + ": " + error.message();
  std::vector<fs::path> copied;
  for (const PackageFile& file : package.files) {
    fs::path target = out_dir / file.name;
    if (fs::copy_file(file.source, target, fs::copy_options::none, error)) {
      copied.push_back(target);
      continue;
    }
    std::string reason = "cannot write " + target.string() + ": " + error.message();
    for (const fs::path& path : copied) fs::remove(path, error);
    if (made_dir) fs::remove(out_dir, error);
    return reason;
  }
  return "";
}

}  // namespace codldiff
