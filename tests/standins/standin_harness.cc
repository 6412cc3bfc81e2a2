#include "standin_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/archiver_rows.h"
#include "support/files.h"

namespace standin_tests {

using testsupport::RunOptions;
using testsupport::RunResult;

fs::path standin(const std::string& name) { return fs::path(CODLGEN_STANDINS_DIR) / name; }

std::map<std::string, std::string> plain_environment() { return {{"PATH", "/usr/bin:/bin"}}; }

RunResult run_standin(const fs::path& dir, const std::string& name, const std::vector<std::string>& args,
                      std::map<std::string, std::string> environment) {
  RunOptions options;
  options.working_dir = dir;
  options.environment = std::move(environment);
  options.argv0 = name;
  return testsupport::run_program(standin(name), args, options);
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      entries[relative] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      entries[relative] = "<dir>";
    } else if (it->is_fifo()) {
      entries[relative] = "<fifo>";
    } else if (it->is_socket()) {
      entries[relative] = "<socket>";
    } else if (it->is_character_file()) {
      entries[relative] = "<character device>";
    } else if (it->is_block_file()) {
      entries[relative] = "<block device>";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      entries[relative] = content.str();
    }
  }
  return entries;
}

void install_scripted_tool(const fs::path& dir, const std::string& program, const std::string& script) {
  fs::create_directories(dir);
  fs::copy_file(SCRIPTED_TOOL_BINARY, dir / program, fs::copy_options::overwrite_existing);
  testsupport::write_file(dir / (program + ".script"), script);
}

namespace {

RunResult host(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  RunOptions options;
  options.working_dir = dir;
  options.environment = testsupport::host_tool_environment();
  return testsupport::run_program("/usr/bin/" + program, args, options);
}

std::vector<std::string> joined(std::vector<std::string> front, const std::vector<std::string>& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// What the tests need of each type besides the archiver table's row: archives made by hand, and
// the real tools to check and make them. A type of the table without them fails here.
struct TypeTools {
  std::string type;
  std::function<std::string(const std::vector<CraftedMember>&)> craft;
  std::function<testsupport::RunResult(const fs::path& archive, const fs::path& dir)> unpack;
  std::function<testsupport::RunResult(const fs::path& dir, const fs::path& archive,
                                       const std::vector<std::string>& files)>
      pack;
};

const std::vector<TypeTools>& type_tools() {
  static const std::vector<TypeTools> tools{
      {"LZH", lzh_bytes,
       [](const fs::path& archive, const fs::path& dir) {
         fs::create_directories(dir);
         return host("lhasa", {"-xqw=" + dir.string(), archive.string()}, dir);
       },
       [](const fs::path& dir, const fs::path& archive, const std::vector<std::string>& files) {
         return host("jlha", joined({"aq", archive.string()}, files), dir);
       }},
      {"ARJ", arj_bytes,
       [](const fs::path& archive, const fs::path& dir) {
         fs::create_directories(dir);
         return host("arj", {"x", "-y", archive.string(), dir.string() + "/"}, dir);
       },
       [](const fs::path& dir, const fs::path& archive, const std::vector<std::string>& files) {
         return host("arj", joined({"a", "-y", archive.string()}, files), dir);
       }},
      {"ZIP", zip_bytes,
       [](const fs::path& archive, const fs::path& dir) {
         fs::create_directories(dir);
         return host("unzip", {"-qq", archive.string(), "-d", dir.string()}, dir);
       },
       [](const fs::path& dir, const fs::path& archive, const std::vector<std::string>& files) {
         return host("zip", joined({"-q", archive.string()}, files), dir);
       }},
  };
  return tools;
}

}  // namespace

const std::vector<ArchiveType>& archive_types() {
  static const std::vector<ArchiveType> types = [] {
    std::vector<ArchiveType> made;
    for (const testsupport::ArchiverRow& row : testsupport::archiver_rows()) {
      auto tools = std::find_if(type_tools().begin(), type_tools().end(),
                                [&](const TypeTools& t) { return t.type == row.type; });
      if (tools == type_tools().end()) {
        ADD_FAILURE() << "no test tools for the archive type " << row.type << " in standin_harness.cc";
        continue;
      }
      made.push_back({row.type, "." + row.type, row.unpack_program, row.unpack_words,
                      row.pack_program, row.pack_words, tools->craft, tools->unpack, tools->pack});
    }
    return made;
  }();
  return types;
}

std::string type_name(const ArchiveType& type) { return type.name; }

std::string shape_bytes(const std::vector<HeaderShape>& shapes, const std::string& label) {
  for (const HeaderShape& shape : shapes)
    if (shape.label == label) return shape.bytes;
  ADD_FAILURE() << "no shape labelled " << label;
  return "";
}

}  // namespace standin_tests
