#include "standin_harness.h"

#include <fcntl.h>
#include <unistd.h>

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

// The strings and pointer arrays are built before the fork, so the child has little to do but
// open, redirect, change directory and exec. The first of words becomes argv[0]. A relative
// err_file is taken from the caller's directory, a relative program from dir, because execve comes
// after chdir. The caller must wait for the returned process; -1 means the fork failed.
pid_t start_in_background(const fs::path& program, std::vector<std::string> words, const fs::path& dir,
                          const std::map<std::string, std::string>& environment, const fs::path& err_file) {
  std::string err = err_file.string(), work = dir.string();
  std::vector<std::string> entries;
  for (const auto& [variable, value] : environment) entries.push_back(variable + "=" + value);
  // These arrays point into words and entries, so neither vector may change from here until the
  // exec.
  std::vector<char*> argv, envp;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 126 tells a failed setup from 127, a failed exec. _exit keeps the child from
    // running the test program's exit handlers or flushing its copied buffers.
    if (null_fd < 0 || err_fd < 0 || dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(work.c_str()) != 0)
      _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

pid_t start_standin(const fs::path& dir, const std::string& name, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment, const fs::path& err_file) {
  std::vector<std::string> words{name};
  words.insert(words.end(), args.begin(), args.end());
  return start_in_background(standin(name), words, dir, environment, err_file);
}

// Polls for up to 30 seconds (3000 tries of 10 ms) and returns 0 if no child runs the tool by
// then. The tool must be in place beforehand, since canonical() throws on a missing path; the
// canonical form is needed because /proc shows the resolved path. A child that has forked but not
// yet called exec still shows its parent's program and does not match.
pid_t tool_of(pid_t standin, const fs::path& tool) {
  const fs::path wanted = fs::canonical(tool);
  for (int tries = 0; tries < 3000; ++tries) {
    for (pid_t child : testsupport::children_of(standin)) {
      // A child may end between the listing and this read. The error then gives an empty path,
      // which matches nothing, instead of an exception.
      std::error_code error;
      if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", error) == wanted) return child;
    }
    usleep(10 * 1000);
  }
  return 0;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = fs::relative(it->path(), dir).string();
    // Links must be tested first, because the checks below follow a link to its target. The
    // special kinds come before the read, since opening a FIFO for reading would wait for a
    // writer.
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
  // A copy, not a symbolic link: the scripted tool finds its script from /proc/self/exe, which
  // would name the link's target. Overwriting lets a test install a new script under the same
  // name.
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
  // Here the archive comes first, while pack takes the directory first. Both are paths, so the
  // compiler accepts them swapped.
  std::function<testsupport::RunResult(const fs::path& archive, const fs::path& dir)> unpack;
  std::function<testsupport::RunResult(const fs::path& dir, const fs::path& archive,
                                       const std::vector<std::string>& files)>
      pack;
};

// Built once and returned by reference; archive_types() relies on that when it takes begin() and
// end() from separate calls.
const std::vector<TypeTools>& type_tools() {
  static const std::vector<TypeTools> tools{
      {"LZH", lzh_bytes,
       [](const fs::path& archive, const fs::path& dir) {
         // The directory must exist before the tool starts, as it is also its working directory. A
         // relative archive path would be looked up from there.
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
      // Matched by the exact type name. A row without tools records a failure and is left out, so
      // the other types are still tested.
      auto tools = std::find_if(type_tools().begin(), type_tools().end(),
                                [&](const TypeTools& t) { return t.type == row.type; });
      if (tools == type_tools().end()) {
        ADD_FAILURE() << "no test tools for the archive type " << row.type << " in standin_harness.cc";
        continue;
      }
      // The values fill the fields of ArchiveType by position, so their order must follow its
      // declaration. The second one is the suffix, ".LZH" for type "LZH".
      made.push_back({row.type, "." + row.type, row.unpack_program, row.unpack_words,
                      row.pack_program, row.pack_words, tools->craft, tools->unpack, tools->pack});
    }
    return made;
  }();
  return types;
}

std::string type_name(const ArchiveType& type) { return type.name; }

// Returns the first shape with this label. An unknown label records a failure that does not stop
// the test, and the caller goes on with empty bytes.
std::string shape_bytes(const std::vector<HeaderShape>& shapes, const std::string& label) {
  for (const HeaderShape& shape : shapes)
    if (shape.label == label) return shape.bytes;
  ADD_FAILURE() << "no shape labelled " << label;
  return "";
}

}  // namespace standin_tests
