// trim_trailing and strip_newline on texts in storage of exactly their size, compared with the
// model; both must return the text they were given.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "shared/text_trimming.h"
#include "fuzz_seam.h"
#include "reference.h"

namespace {

// The extra byte holds the terminator that c_str() supplies, so an empty text still gets a valid
// one-byte copy.
std::unique_ptr<char[]> copy_of(const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Without a zero byte, find gives npos and the whole input stays; otherwise "ab\0c" becomes
  // "ab", so the model and the C functions see the same text.
  text = text.substr(0, text.find('\0'));

  std::unique_ptr<char[]> trimmed = copy_of(text);
  if (trim_trailing(trimmed.get()) != trimmed.get()) fuzzing::finding("trim_trailing moved the text");
  if (model::trimmed(text) != trimmed.get()) fuzzing::finding("trim_trailing gave '" + std::string(trimmed.get()) + "'");

  // A fresh copy, because trim_trailing has already worked on the first one in place.
  std::unique_ptr<char[]> stripped = copy_of(text);
  if (strip_newline(stripped.get()) != stripped.get()) fuzzing::finding("strip_newline moved the text");
  // Just one line feed goes: "a\n\n" becomes "a\n". The empty check must precede back().
  std::string expected = !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
  if (expected != stripped.get()) fuzzing::finding("strip_newline gave '" + std::string(stripped.get()) + "'");
  return 0;
}
