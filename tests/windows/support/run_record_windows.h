// What the fake programs of the Windows tests record about the run they are in.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>

namespace testsupport {

// The full path of the program file that runs.
inline std::string program_path() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length == sizeof path) return "?";
  return path;
}

// The kernel's name of what a handle leads to; empty when it has none (a console).
inline std::string object_name(HANDLE handle) {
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
inline bool is_null_device(HANDLE handle) {
  std::string name = object_name(handle);
  auto ends_with = [&](const std::string& tail) {
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return name == "\\Device\\Null" || ends_with("\\dev\\null");
}

// Where standard output goes: "NUL", "CON", the full path of a disk file, "pipe" or "none".
inline std::string stdout_target() {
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
inline bool has_console() {
  HANDLE console =
      CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

}  // namespace testsupport
