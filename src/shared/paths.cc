// Composing DOS-style paths.
#include "shared/paths.h"

#include "platform/ascii_case.h"
#include "platform/platform.h"

namespace {

bool given(const char* text) { return text != nullptr && text[0] != '\0'; }

// Once one part did not fit, the later ones are left out too, so that an overflowed path never
// looks like a shorter, valid one.
void append_part(TextBuffer& out, const char* part) {
  if (!out.overflowed()) out.append(part);
}

void append_directory_part(TextBuffer& out, const char* drive, const char* path, const char* dir) {
  if (given(path)) {
    append_part(out, path);
  } else {
    if (given(drive)) append_part(out, drive);
    if (given(dir)) append_part(out, dir);
  }
  for (char* c = out.data(); *c != '\0'; ++c)
    if (*c == '/') *c = '\\';
  // An empty directory part gets no separator: the file part alone stays relative.
  size_t length = out.length();
  if (length > 0 && out.c_str()[length - 1] != '\\' && out.c_str()[length - 1] != ':')
    append_part(out, "\\");
}

void append_name_and_ext(TextBuffer& out, const char* name, const char* ext) {
  append_part(out, name);
  if (!given(ext)) return;
  if (ext[0] != '.') append_part(out, ".");
  append_part(out, ext);
}

}  // namespace

const char* merge_path(TextBuffer& out, const char* drive, const char* path, const char* dir,
                       const char* fullname, const char* name, const char* ext) {
  out.clear();
  append_directory_part(out, drive, path, dir);
  if (given(fullname)) {
    append_part(out, fullname);
  } else if (given(name)) {
    append_name_and_ext(out, name, ext);
  } else {
    return out.c_str();  // the directory part alone keeps the case it was given in
  }
  upper_case_in_place(out.data());
  return out.c_str();
}

bool file_exists(const char* path) { return platform::entry_exists(path); }

bool is_relative_path(const char* path) { return !platform::is_absolute_path(path); }
