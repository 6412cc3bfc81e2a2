// A stand-in for an external program in end-to-end tests of the Windows build: logs how it was
// run, then carries out the script of actions that the test put in its environment (see
// support/fake_programs.h). Where the POSIX fake names the target of its standard output, this one
// writes what run_record_windows.h tells; "signal N" ends it with the exception status that stands
// for signal N.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/fake_log_format.h"
#include "windows/support/run_record_windows.h"

namespace {

using testsupport::escape_log_value;

std::vector<std::string> arguments;

// The name this copy was installed under (LHA.EXE, MENDO.EXE, ...).
std::string installed_name() {
  return std::filesystem::path(testsupport::program_path()).filename().string();
}

DWORD exception_status_for(int signal_number) {
  return signal_number == 2 ? 0xC000013A : 0xC0000005;
}

void append_record(const char* log, const std::string& name) {
  std::ofstream stream(log, std::ios::app);
  stream << "run=" << escape_log_value(name) << "\n";
  stream << "program=" << escape_log_value(testsupport::program_path()) << "\n";
  for (const std::string& arg : arguments) stream << "arg=" << escape_log_value(arg) << "\n";
  std::error_code error;
  stream << "cwd=" << escape_log_value(std::filesystem::current_path(error).string()) << "\n";
  stream << "stdout=" << escape_log_value(testsupport::stdout_target()) << "\n";
  stream << "terminal=" << (testsupport::has_console() ? "yes" : "no") << "\n";
  stream << "end\n";
}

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
      if (!inner.empty() && inner.find_first_not_of("0123456789") == std::string::npos) {
        size_t index = std::stoul(inner);
        std::string value = index < arguments.size() ? arguments[index] : "";
        if (slashes)
          for (char& c : value)
            if (c == '\\') c = '/';
        result += value;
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
  text = end == std::string::npos ? "" : text.substr(end + 1);
  return word;
}

[[noreturn]] void refuse(const std::string& action) {
  std::cerr << "fake_program: cannot carry out \"" << action << "\"\n";
  std::exit(99);
}

void write_file(const std::string& path, const std::string& content, std::ios::openmode mode) {
  std::ofstream stream(path, std::ios::binary | mode);
  stream << content;
  if (!stream) refuse("write " + path);
}

void perform(const std::string& action) {
  std::string rest = action;
  std::string verb = take_word(rest);
  if (verb.empty()) return;
  if (verb == "exit") {
    std::cout.flush();
    std::exit(std::atoi(substitute(take_word(rest)).c_str()));
  } else if (verb == "signal") {
    std::cout.flush();
    std::cerr.flush();
    ExitProcess(exception_status_for(std::atoi(take_word(rest).c_str())));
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
    std::string from = substitute(take_word(rest));
    std::string to = substitute(take_word(rest));
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    if (error) refuse(action);
  } else if (verb == "delete") {
    if (!std::filesystem::remove(substitute(take_word(rest)))) refuse(action);
  } else if (verb == "mkdir") {
    std::error_code error;
    std::filesystem::create_directory(substitute(take_word(rest)), error);
    if (error) refuse(action);
  } else if (verb == "if-arg") {
    size_t index = std::stoul(take_word(rest));
    std::string value = take_word(rest);
    if (index < arguments.size() && arguments[index] == value) perform(rest);
  } else if (verb == "if-exists") {
    if (std::filesystem::exists(substitute(take_word(rest)))) perform(rest);
  } else {
    refuse(action);
  }
}

void run_script(const std::string& script) {
  std::string action;
  for (char c : script + ";") {
    if (c == ';' || c == '\n') {
      perform(action);
      action.clear();
    } else {
      action += c;
    }
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  // Plain line feeds, as the POSIX fakes write them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  arguments.assign(argv, argv + argc);
  std::string name = installed_name();
  if (const char* log = std::getenv("FAKE_PROGRAM_LOG")) append_record(log, name);
  run_script(script_for(name));
  std::cout.flush();
  return 0;
}
