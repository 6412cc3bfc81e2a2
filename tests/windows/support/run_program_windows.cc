// Runs a program as a child process under Windows: CreateProcess with one command line quoted by
// the C runtime's rules, without a console (the counterpart of a new session without a
// controlling terminal), with exactly the environment the test gives, standard output and the
// error stream caught in files.
#include <windows.h>

#include <atomic>
#include <sstream>

#include "support/files.h"
#include "support/run_program.h"
#include "windows/support/run_with_console.h"

namespace testsupport {

namespace {

// Quotes one word so that the C runtime of the child reads it back unchanged. Backslashes are
// counted and not written at once, because their number depends on what follows them.
std::string quote_word(const std::string& word) {
  // A word without blanks or quotes passes as it is, even with backslashes, which are literal
  // unless a quote follows. The empty word must be quoted or it would disappear.
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the backslashes are doubled and one more escapes the quote: a\"b has one, so
    // 1 * 2 + 1 = 3 are written before the quote. Before other characters they stay as they are.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// The program name is only wrapped in quotes, since the C runtime reads the first word without
// backslash escapes.
std::string command_line(const std::string& argv0, const std::vector<std::string>& args) {
  std::string line = "\"" + argv0 + "\"";
  for (const std::string& arg : args) line += " " + quote_word(arg);
  return line;
}

// Windows itself needs SystemRoot to start a program; a test that does not name it gets the
// parent's.
std::string environment_block(std::map<std::string, std::string> environment) {
  // The map is a copy, so filling in these names does not change the caller's options, and a value
  // the test gave is kept.
  for (const char* name : {"SystemRoot", "windir"}) {
    const char* value = std::getenv(name);
    if (value && !environment.count(name)) environment[name] = value;
  }
  std::string block;
  // Windows expects NAME=value entries that each end in a null, with one more null to end the
  // block.
  for (const auto& [name, value] : environment) block += name + "=" + value + '\0';
  return block + '\0';
}

// Process id and counter together keep names apart between test programs running at once and
// between calls in one of them, as in codlgen-run-4120-0.out.
std::filesystem::path capture_file(const char* what) {
  static std::atomic<int> counter{0};
  char dir[MAX_PATH];
  GetTempPathA(sizeof dir, dir);
  std::ostringstream name;
  name << "codlgen-run-" << GetCurrentProcessId() << "-" << counter++ << "." << what;
  return std::filesystem::path(dir) / name.str();
}

// The handle must be inheritable for the child to use it as a standard stream. Writing empties an
// existing file; reading needs the file to exist.
HANDLE open_inheritable(const std::filesystem::path& path, bool writing) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.string().c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The signal of the POSIX build that stands closest to an exception status.
int signal_of_status(DWORD status) {
  // The Ctrl-C status maps to 2, the interrupt signal; every other status that gets here is
  // reported as 11.
  if (status == 0xC000013A) return 2;
  return 11;
}

}  // namespace

namespace {

// Starts the child with files as its three standard streams, waits for it, then reads the captured
// files and deletes them. The creation flags decide only what console the child gets.
RunResult run_with_flags(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const RunOptions& options, DWORD creation_flags) {
  RunResult result;
  std::filesystem::path in_path = options.stdin_file.value_or("NUL");
  std::filesystem::path in_capture;
  // Text for standard input wins over a file when both are given; with neither, the child reads
  // from NUL.
  if (options.stdin_text) {
    in_capture = capture_file("in");
    write_file(in_capture, *options.stdin_text);
    in_path = in_capture;
  }
  std::filesystem::path out_path = options.stdout_file.value_or(capture_file("out"));
  std::filesystem::path err_path = capture_file("err");
  HANDLE in = open_inheritable(in_path, false);
  HANDLE out = open_inheritable(out_path, true);
  HANDLE err = open_inheritable(err_path, true);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  std::string line = command_line(options.argv0.value_or(program.string()), args);
  std::string environment = environment_block(options.environment);
  std::string dir = options.working_dir.string();
  PROCESS_INFORMATION child{};
  BOOL started =
      CreateProcessA(program.string().c_str(), line.data(), nullptr, nullptr, TRUE, creation_flags,
                     environment.data(), dir.empty() ? nullptr : dir.c_str(), &startup, &child);
  // Read at once, because the CloseHandle calls that follow may overwrite the last error.
  DWORD start_error = GetLastError();
  // The child has inherited its own handles, so the parent's are closed whether or not the start
  // succeeded.
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    result.start_error = "CreateProcess failed with error " + std::to_string(start_error);
  } else {
    CloseHandle(child.hThread);
    if (WaitForSingleObject(child.hProcess, options.timeout_seconds * 1000) == WAIT_TIMEOUT) {
      TerminateProcess(child.hProcess, 1);
      // TerminateProcess returns before the process is gone; this second wait makes sure it has
      // ended before its exit code and files are read.
      WaitForSingleObject(child.hProcess, INFINITE);
      result.timed_out = true;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    // An exit code with both top bits set is taken as an error status: 0xC0000005 gives a signal,
    // while 1 or 255 gives an exit code. A child ended for overrunning its time reports exit code
    // 1 along with timed_out.
    if ((code & 0xC0000000) == 0xC0000000)
      result.signal = signal_of_status(code);
    else
      result.exit_code = static_cast<int>(code);
  }
  // Output sent to a file the caller named is neither read nor deleted here; the caller finds it
  // there.
  if (!options.stdout_file) result.out = read_file(out_path);
  result.err = read_file(err_path);
  // With an error code argument, a failed removal does not throw and so does not hide the result
  // of the run.
  std::error_code ignored;
  if (!options.stdout_file) std::filesystem::remove(out_path, ignored);
  std::filesystem::remove(err_path, ignored);
  if (!in_capture.empty()) std::filesystem::remove(in_capture, ignored);
  return result;
}

}  // namespace

RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  // A detached process has no console at first, so opening CONOUT$ in it fails.
  return run_with_flags(program, args, options, DETACHED_PROCESS);
}

RunResult run_program_with_console(const std::filesystem::path& program,
                                   const std::vector<std::string>& args,
                                   const RunOptions& options) {
  // The child gets a console of its own, but its standard streams still start out on the files; it
  // reaches the console only by opening it.
  return run_with_flags(program, args, options, CREATE_NEW_CONSOLE);
}

// The exit code line is printed in every case, even for a program that did not start or was ended
// by an exception, so the lines above it have to be read first.
std::string describe(const RunResult& result) {
  std::ostringstream text;
  if (!result.start_error.empty()) text << "not started: " << result.start_error << "\n";
  if (result.timed_out) text << "timed out\n";
  if (result.signal) text << "ended by an exception (signal " << result.signal << ")\n";
  text << "exit code " << result.exit_code << "\n--- stdout\n"
       << result.out << "--- stderr\n"
       << result.err << "---";
  return text.str();
}

}  // namespace testsupport
