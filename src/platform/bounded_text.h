// Terminated texts in fixed storage. An append that does not fit is refused whole and remembered,
// so a write past the end of a buffer cannot happen and a caller can tell a cut result.
#pragma once

#include <cstddef>
#include <cstring>

// A writable view of fixed storage holding a terminated text. The storage always holds a
// terminator; length() is measured, so code that shortens the text in place through data()
// (strip a line feed, trim blanks) keeps the view consistent.
class TextBuffer {
 public:
  TextBuffer(char* storage, size_t size) : storage_(storage), size_(size) { storage_[0] = '\0'; }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  const char* c_str() const { return storage_; }
  char* data() { return storage_; }
  size_t size() const { return size_; }  // storage size, terminator included
  size_t capacity() const { return size_ - 1; }
  size_t length() const { return std::strlen(storage_); }
  bool empty() const { return storage_[0] == '\0'; }
  bool overflowed() const { return overflowed_; }

  void clear() {
    storage_[0] = '\0';
    overflowed_ = false;
  }

  // Appends the whole text, or nothing when it does not fit.
  bool append(const char* text) { return append(text, std::strlen(text)); }

  // Appends count characters of text (which need not be terminated), or nothing.
  bool append(const char* text, size_t count) {
    size_t used = length();
    if (count > capacity() - used) {
      overflowed_ = true;
      return false;
    }
    std::memcpy(storage_ + used, text, count);
    storage_[used + count] = '\0';
    return true;
  }

  bool append_char(char c) { return append(&c, 1); }

  bool assign(const char* text) {
    clear();
    return append(text);
  }

 private:
  char* storage_;
  size_t size_;
  bool overflowed_ = false;
};

// The storage of a FixedText, a base of its own so that it is initialised before the TextBuffer
// that refers to it.
template <size_t N>
struct FixedTextStorage {
  char owned_storage_[N] = {};
};

// A TextBuffer with its own storage of N characters, terminator included.
template <size_t N>
class FixedText : private FixedTextStorage<N>, public TextBuffer {
 public:
  FixedText() : FixedTextStorage<N>(), TextBuffer(this->owned_storage_, N) {}
};
