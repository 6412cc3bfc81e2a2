/*
 * Walks the list in place without copying; null marks the end, so a trailing separator still
 * yields one last empty element.
 */
#include "tools/path_elements.h"

#include "platform/platform.h"

bool PathElements::next(const char*& element, size_t& length) {
  if (next_ == nullptr) return false;
  const char separator = platform::path_list_separator();
  const char* end = next_;
  while (*end != '\0' && *end != separator) ++end;
  element = next_;
  length = static_cast<size_t>(end - next_);
  next_ = *end == '\0' ? nullptr : end + 1;
  return true;
}
