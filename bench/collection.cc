#include "collection.h"

#include <cstdio>
#include <random>
#include <vector>

#include "archive_kinds.h"
#include "harness.h"

namespace bench {

namespace {

std::string member_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "M%04d.TXT", i);
  return name;
}

// Sizes between a fifth and nine fifths of the mean, scaled so that they add up to the total.
std::vector<size_t> member_sizes(const CollectionShape& shape) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> spread(0.2, 1.8);
  std::vector<double> weights(shape.members);
  double sum = 0;
  for (double& w : weights) sum += (w = spread(generator));
  std::vector<size_t> sizes;
  // The cast drops the fraction, so the sum may fall short of total_bytes by less than one byte
  // per member.
  for (double w : weights) sizes.push_back(static_cast<size_t>(w / sum * shape.total_bytes));
  return sizes;
}

}  // namespace

Collection make_collection(const fs::path& root, const CollectionShape& shape,
                           const fs::path& codldiff, const fs::path& standins_dir) {
  const ArchiveKind& kind = archive_kind(shape.old_type);
  Collection c{root / "old", root / "new", root / "package", root / "archives", {}, {}};
  c.old_archive = c.archive_dir / ("CODL9612." + kind.type);
  fs::create_directories(c.old_dir);
  fs::create_directories(c.new_dir);
  fs::create_directories(c.archive_dir);
  std::vector<size_t> sizes = member_sizes(shape);
  // 500 members with 100 changed give a step of 5. With none changed the step lies past the last
  // index.
  int every = shape.changed > 0 ? shape.members / shape.changed : shape.members + 1;
  std::string list;
  for (int i = 0; i < shape.members; ++i) {
    std::string name = member_name(i);
    std::string text = generated_text(sizes[i], static_cast<unsigned>(i));
    write_file(c.old_dir / name, text);
    // The second test caps the count: 500 members with 150 changed give a step of 3 and 167
    // multiples, of which those past 447 stay unchanged.
    bool changed = i % every == 0 && i / every < shape.changed;
    write_file(c.new_dir / name, changed ? changed_text(text, static_cast<unsigned>(i)) : text);
    list += name + "\r\n";
  }
  c.digests = make_package(codldiff, c.old_dir, c.new_dir, c.package_dir, "9612", "9701");

  fs::path list_file = root / "old.lst";
  write_file(list_file, list);
  fs::path errors = root / "pack-old.err";
  std::vector<std::string> words{kind.packer};
  words.insert(words.end(), kind.pack_words.begin(), kind.pack_words.end());
  words.push_back(c.old_archive.string());
  words.push_back("@" + list_file.string());
  // The packer runs in old_dir, where the bare names of the list are found; root should be
  // absolute, since the archive and list paths are built from it.
  Finished packed = launch({standins_dir / kind.packer,
                            words,
                            c.old_dir,
                            {{"PATH", host_path()}},
                            "/dev/null",
                            errors});
  if (packed.exit_code != 0) die("packing the old edition failed: " + read_file(errors));
  return c;
}

std::filesystem::path copy_standins(const std::filesystem::path& root) {
  std::filesystem::path standins = root / "bin";
  std::filesystem::create_directory(standins);
  // copy_file throws when the target exists, so bin must not hold these files yet.
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(STANDINS_DIR))
    std::filesystem::copy_file(entry.path(), standins / entry.path().filename());
  return standins;
}

}  // namespace bench
