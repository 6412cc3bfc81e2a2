// Names made of other names when the program is compiled, so that each part is spelled once:
// WORK_DIR_PREFIX is WORK_DIR and a backslash, NDX_DISPLAY_NAME is NDX_FILE_NAME in upper case.
#pragma once

#include <cstddef>

#include "platform/ascii_case.h"

template <size_t Size>
struct ComposedName {
  char text[Size] = {};
};

// The parts, each a terminated text of known size, one after another.
template <size_t... Sizes>
constexpr auto joined(const char (&... parts)[Sizes]) {
  ComposedName<(Sizes + ...) - sizeof...(Sizes) + 1> name;
  size_t end = 0;
  auto append = [&](const char* part, size_t size) {
    for (size_t i = 0; i + 1 < size; ++i) name.text[end++] = part[i];
  };
  (append(parts, Sizes), ...);
  return name;
}

// The text with its ASCII letters in upper case.
template <size_t Size>
constexpr ComposedName<Size> upper_cased(const char (&text)[Size]) {
  ComposedName<Size> name;
  for (size_t i = 0; i + 1 < Size; ++i) name.text[i] = ascii_upper(text[i]);
  return name;
}
