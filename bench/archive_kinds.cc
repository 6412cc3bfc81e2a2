#include "archive_kinds.h"

#include "harness.h"

namespace bench {
namespace {

std::vector<std::string> zip_words(const std::string& archive, const std::string&,
                                   const std::vector<std::string>& names) {
  // -j: bare names, as the stand-in stores them from its private directory.
  std::vector<std::string> words{"-q", "-X", "-D", "-nw", "-j", archive, "--"};
  // After "--" a name that starts with a dash is still taken as a file.
  words.insert(words.end(), names.begin(), names.end());
  return words;
}

std::vector<std::string> lzh_words(const std::string& archive, const std::string&,
                                   const std::vector<std::string>& names) {
  // jlha keeps the directory part of a name; the cost of packing is the same.
  std::vector<std::string> words{"aq", archive};
  words.insert(words.end(), names.begin(), names.end());
  return words;
}

std::vector<std::string> arj_words(const std::string& archive, const std::string& list_file,
                                   const std::vector<std::string>&) {
  // The names reach arj through list_file, so the caller must have written it; the vector is
  // ignored.
  return {"a", "-+", "-y", "-i", "-e", archive, "!" + list_file};
}

const ArchiveKind KINDS[] = {
    {"LZH", "LHA.EXE", {"e", "-a1"}, "LHA.EXE", {"a"}, "lhasa", {"-eifq"}, "jlha", lzh_words},
    {"ZIP", "PKUNZIP.EXE", {"-e"}, "PKZIP.EXE", {"-a"}, "unzip", {"-qq", "-j", "-n"}, "zip", zip_words},
    {"ARJ", "ARJ.EXE", {"e"}, "ARJ.EXE", {"a", "-!@", "-e"}, "arj", {"e", "-+", "-y", "-i"}, "arj", arj_words},
};

}  // namespace

const ArchiveKind& archive_kind(const std::string& type) {
  for (const ArchiveKind& kind : KINDS) {
    std::string lower = kind.type;
    // This shift holds for capitals alone, so a type in the table must be all capitals. "Lzh"
    // matches neither spelling and ends in die.
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    if (type == lower || type == kind.type) return kind;
  }
  die("no archive type " + type);
}

}  // namespace bench
