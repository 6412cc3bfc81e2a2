// What the fake programs of the Windows tests record about the run they are in.
#include "support/run_record.h"

#include <windows.h>
#include <winternl.h>

#include <filesystem>
#include <fstream>

#include "support/fake_log_format.h"

namespace testsupport {

namespace {

// The kernel's name of what a handle leads to; empty when it has none (a console).
std::string object_name(HANDLE handle) {
  using QueryObject = NTSTATUS(NTAPI*)(HANDLE, int, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
  alignas(UNICODE_STRING) char buffer[2048];
  ULONG length = 0;
  const int object_name_information = 1;
  if (!query || query(handle, object_name_information, buffer, sizeof buffer, &length) != 0)
    return "";
  const UNICODE_STRING* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
  std::string text;
  for (USHORT i = 0; name->Buffer && i < name->Length / 2; ++i)
    text += static_cast<char>(name->Buffer[i]);
  return text;
}

// Windows names the null device "\Device\Null"; wine names it after the host's /dev/null.
bool is_null_device(HANDLE handle) {
  std::string name = object_name(handle);
  auto ends_with = [&](const std::string& tail) {
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return name == "\\Device\\Null" || ends_with("\\dev\\null");
}

// Where standard output goes: "NUL", "CON", the full path of a disk file, "pipe" or "none".
std::string stdout_target() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return "none";
  char path[MAX_PATH];
  switch (GetFileType(out)) {
    case FILE_TYPE_CHAR:
      return is_null_device(out) ? "NUL" : "CON";
    case FILE_TYPE_DISK: {
      DWORD length = GetFinalPathNameByHandleA(out, path, sizeof path, VOLUME_NAME_DOS);
      if (length == 0 || length >= sizeof path) return "file";
      std::string text = path;
      return text.rfind("\\\\?\\", 0) == 0 ? text.substr(4) : text;
    }
    case FILE_TYPE_PIPE:
      return "pipe";
    default:
      return "?";
  }
}

// Whether the program has a console to write to: the counterpart of a controlling terminal.
bool has_console() {
  HANDLE console =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

}  // namespace

std::string program_path() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length == sizeof path) return "?";
  return path;
}

void append_run_record(const char* log, const std::string& name, const std::vector<std::string>& argv) {
  std::ofstream stream(log, std::ios::app);
  stream << "run=" << escape_log_value(name) << "\n";
  stream << "program=" << escape_log_value(program_path()) << "\n";
  for (const std::string& arg : argv) stream << "arg=" << escape_log_value(arg) << "\n";
  std::error_code error;
  stream << "cwd=" << escape_log_value(std::filesystem::current_path(error).string()) << "\n";
  stream << "stdout=" << escape_log_value(stdout_target()) << "\n";
  stream << "terminal=" << (has_console() ? "yes" : "no") << "\n";
  stream << "end\n";
}

}  // namespace testsupport
