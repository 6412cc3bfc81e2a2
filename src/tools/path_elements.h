// The elements of a PATH value, split at the host's list separator, in order.
#pragma once

#include <cstddef>

class PathElements {
 public:
  explicit PathElements(const char* list) : next_(list) {}

  // Gives the next element, not terminated, and its length; false after the last. An empty list
  // has one empty element, as have two separators in a row.
  bool next(const char*& element, size_t& length);

 private:
  const char* next_;  // null after the last element
};
