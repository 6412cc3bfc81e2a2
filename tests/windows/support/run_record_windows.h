// What the fake programs of the Windows tests record about the run they are in.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// The full path of the program file that runs.
inline std::string program_path() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length == sizeof path) return "?";
  return path;
}

// Where standard output goes: "NUL", "CON", the full path of a disk file, "pipe" or "none".
inline std::string stdout_target() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return "none";
  DWORD mode;
  char path[MAX_PATH];
  switch (GetFileType(out)) {
    case FILE_TYPE_CHAR:
      return GetConsoleMode(out, &mode) ? "CON" : "NUL";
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
  HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  CloseHandle(console);
  return true;
}

}  // namespace testsupport
