#include "tools/child_words.h"

#include <cstring>

#include "platform/bounded_text.h"

namespace {

// A line of at most 127 characters holds at most 128 arguments (all empty) or 64 words of an
// option text; with argv[0] and the terminating null this is enough.
constexpr size_t MAX_WORDS = COMMAND_LINE_LIMIT + 3;

const char* words[MAX_WORDS];
size_t word_count;

// The option text, copied so that it can be cut into words in place.
FixedText<COMMAND_LINE_LIMIT + 1> option_words;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool add_word(const char* word) {
  if (word_count + 1 >= MAX_WORDS) return false;
  words[word_count++] = word;
  return true;
}

size_t joined_length(const char* const argv[]) {
  size_t length = 0;
  for (int i = 1; argv[i] != nullptr; ++i) length += (i > 1 ? 1 : 0) + std::strlen(argv[i]);
  return length;
}

// Ends each word of the option text in place and adds it.
bool add_option_words(const char* option_text) {
  if (!option_words.assign(option_text)) return false;
  char* cursor = option_words.data();
  while (*cursor != '\0') {
    while (is_blank(*cursor)) *cursor++ = '\0';
    if (*cursor == '\0') break;
    if (!add_word(cursor)) return false;
    while (*cursor != '\0' && !is_blank(*cursor)) ++cursor;
  }
  return true;
}

}  // namespace

const char* const* build_child_words(const char* const argv[], int option_text_index) {
  if (joined_length(argv) > COMMAND_LINE_LIMIT) return nullptr;
  word_count = 0;
  add_word(argv[0]);
  for (int i = 1; argv[i] != nullptr; ++i) {
    bool added = i == option_text_index ? add_option_words(argv[i]) : add_word(argv[i]);
    if (!added) return nullptr;
  }
  words[word_count] = nullptr;
  return words;
}
