// The record that the fake program appends to its log for every run, one "key=value" line per
// item between "run=NAME" and "end"; a backslash and a line feed in a value are escaped.
#pragma once

#include <string>

namespace testsupport {

inline std::string escape_log_value(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}

inline std::string unescape_log_value(const std::string& value) {
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
      plain += value[i] == 'n' ? '\n' : value[i];
    } else {
      plain += value[i];
    }
  }
  return plain;
}

}  // namespace testsupport
