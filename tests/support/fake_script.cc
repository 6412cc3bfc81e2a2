// The script of actions that a fake external program carries out (see fake_programs.h), the
// same on every host; only how a program ends "by a signal" is the host's.
#include "support/fake_script.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace testsupport {
namespace {

// Set by run_fake_script before the first action. It points at the caller's vector, which must
// stay alive while actions run.
const std::vector<std::string>* arguments = nullptr;
void (*end_by_signal)(int) = nullptr;

// Builds the variable's name by the same rule as fake_script_variable, so the two must change
// together.
std::string script_for(const std::string& name) {
  std::string variable = "FAKE_SCRIPT_";
  for (unsigned char c : name) variable += std::isalnum(c) ? static_cast<char>(std::toupper(c)) : '_';
  if (const char* script = std::getenv(variable.c_str())) return script;
  if (const char* script = std::getenv("FAKE_SCRIPT")) return script;
  return "";
}

// {N} is argv[N]; {/N} is argv[N] with backslashes made slashes.
std::string substitute(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t close = text.find('}', i);
    if (text[i] == '{' && close != std::string::npos) {
      std::string inner = text.substr(i + 1, close - i - 1);
      bool slashes = !inner.empty() && inner[0] == '/';
      if (slashes) inner.erase(0, 1);
      // Only digits between the braces make a reference; for anything else, such as "{x}" or "{}",
      // the brace is copied as it stands.
      if (!inner.empty() && inner.find_first_not_of("0123456789") == std::string::npos) {
        size_t index = std::stoul(inner);
        // An index past the last argument stands for an empty text.
        std::string value = index < arguments->size() ? (*arguments)[index] : "";
        if (slashes)
          for (char& c : value)
            if (c == '\\') c = '/';
        result += value;
        // Continues after the closing brace, so braces inside the inserted value are not expanded
        // again.
        i = close;
        continue;
      }
    }
    result += text[i];
  }
  return result;
}

std::string unescape_text(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash before any other character, or at the very end, is kept: "a\tb" stays four
    // characters long.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      result += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

// Splits off the first blank-separated word of text; text keeps the rest after one blank.
std::string take_word(std::string& text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    text.clear();
    return "";
  }
  size_t end = text.find(' ', start);
  std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Drops just one blank, so a text can begin with blanks: after "create f" and two blanks, "x" is
  // written with one blank before it.
  text = end == std::string::npos ? "" : text.substr(end + 1);
  return word;
}

// Ends the fake at once, so the actions after the failed one are not carried out.
[[noreturn]] void refuse(const std::string& action) {
  std::cerr << "fake_program: cannot carry out \"" << action << "\"\n";
  std::exit(99);
}

void write_file(const std::string& path, const std::string& content, std::ios::openmode mode) {
  std::ofstream stream(path, std::ios::binary | mode);
  stream << content;
  if (!stream) refuse("write " + path);
}

// Carries out one action: the verb is split off first, and each branch takes the words it needs
// from what is left. An empty action does nothing, which allows doubled or trailing separators.
void perform(const std::string& action) {
  std::string rest = action;
  std::string verb = take_word(rest);
  if (verb.empty()) return;
  if (verb == "exit") {
    std::cout.flush();
    std::exit(std::atoi(substitute(take_word(rest)).c_str()));
  } else if (verb == "signal") {
    // Death by a signal flushes no stream buffers, so what was written so far must go out first.
    std::cout.flush();
    std::cerr.flush();
    end_by_signal(std::atoi(take_word(rest).c_str()));
    // Reached only when end_by_signal returns, as it can for a signal whose default action does
    // not end the process.
    refuse(action);
  } else if (verb == "out") {
    std::cout << unescape_text(substitute(rest)) << "\n" << std::flush;
  } else if (verb == "err") {
    std::cerr << unescape_text(substitute(rest)) << "\n";
  } else if (verb == "cat") {
    std::cout << std::cin.rdbuf() << std::flush;
  } else if (verb == "create" || verb == "append") {
    std::string path = substitute(take_word(rest));
    write_file(path, unescape_text(substitute(rest)), verb == "create" ? std::ios::trunc : std::ios::app);
  } else if (verb == "copy") {
    // The word is split off before it is substituted, so an argument with blanks stays one path:
    // with argv[1] "a b", "copy {1} c" copies the file "a b".
    std::string from = substitute(take_word(rest));
    std::string to = substitute(take_word(rest));
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) refuse(action);
  } else if (verb == "delete") {
    // remove returns false when there was no such file, so deleting a missing file is refused too.
    if (!std::filesystem::remove(substitute(take_word(rest)))) refuse(action);
  } else if (verb == "mkdir") {
    std::error_code error;
    // A directory that already exists is not refused: create_directory then returns false without
    // setting the error.
    std::filesystem::create_directory(substitute(take_word(rest)), error);
    if (error) refuse(action);
  } else if (verb == "if-arg") {
    size_t index = std::stoul(take_word(rest));
    std::string value = take_word(rest);
    // The rest is performed as an action of its own, so conditions can be chained: "if-arg 1 e
    // if-exists f exit 3" exits only when both hold.
    if (index < arguments->size() && (*arguments)[index] == value) perform(rest);
  } else if (verb == "if-exists") {
    if (std::filesystem::exists(substitute(take_word(rest)))) perform(rest);
  } else {
    refuse(action);
  }
}

}  // namespace

std::string fake_script_for(const std::string& name) { return script_for(name); }

void run_fake_script(const std::string& script, const std::vector<std::string>& argv,
                     void (*host_end_by_signal)(int)) {
  arguments = &argv;
  end_by_signal = host_end_by_signal;
  std::string action;
  // The added ";" ends the last action, which would otherwise be collected but never performed.
  for (char c : script + ";") {
    if (c == ';' || c == '\n') {
      // The script is split before anything is substituted, so a ";" inside an argument does not
      // end an action. One written in the script does: "out a;b" prints "a", then refuses "b".
      perform(action);
      action.clear();
    } else {
      action += c;
    }
  }
}

}  // namespace testsupport
