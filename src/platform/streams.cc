// Streams over host file handles, with DOS text mode done here for every host: files are opened
// untranslated underneath. Every stream lives in a fixed registry, so that all of them can be
// closed at once.
#include <cstring>

#include "platform/file_handle.h"
#include "platform/platform.h"

namespace platform {

using host::FileHandle;
using host::no_file;

constexpr size_t stream_buffer_size = 4096;
constexpr unsigned char end_of_text = 0x1A;

struct Stream {
  bool in_use;
  FileHandle file;  // no_file after a failed reopen
  bool writing;
  bool text;
  bool at_end;
  bool error;
  unsigned char buffer[stream_buffer_size];
  size_t start;  // reading: next unread byte; writing: unused
  size_t count;  // reading: bytes held; writing: bytes waiting to be written
};

namespace {

constexpr int stream_slots = 20;
Stream registry[stream_slots];

struct Mode {
  bool writing;
  bool text;
};

struct ModeName {
  const char* text;
  Mode mode;
};

constexpr ModeName mode_names[] = {
    {"r", {false, true}}, {"rb", {false, false}}, {"w", {true, true}}, {"wb", {true, false}}};

bool parse_mode(const char* text, Mode& mode) {
  for (const ModeName& name : mode_names) {
    if (std::strcmp(text, name.text) == 0) {
      mode = name.mode;
      return true;
    }
  }
  return false;
}

void start_stream(Stream& stream, FileHandle file, const Mode& mode) {
  stream.file = file;
  stream.writing = mode.writing;
  stream.text = mode.text;
  stream.at_end = false;
  stream.error = false;
  stream.start = 0;
  stream.count = 0;
}

Stream* free_slot() {
  for (auto& stream : registry) {
    if (!stream.in_use) return &stream;
  }
  return nullptr;
}

// ---- writing ----

bool flush_buffer(Stream& stream) {
  if (!stream.writing || stream.count == 0) return true;
  bool written = stream.file != no_file && host::write_file(stream.file, stream.buffer, stream.count);
  stream.count = 0;
  if (!written) stream.error = true;
  return written;
}

bool put_byte(Stream& stream, unsigned char byte) {
  if (stream.count == stream_buffer_size && !flush_buffer(stream)) return false;
  stream.buffer[stream.count++] = byte;
  return true;
}

// ---- reading ----

bool readable(const Stream& stream) { return stream.file != no_file && !stream.writing; }

// Notes why a read of the host file delivered nothing: an error or the end of the file.
void note_empty_read(Stream& stream, ptrdiff_t got) {
  if (got < 0) stream.error = true;
  if (got == 0) stream.at_end = true;
}

// Refills an empty buffer; false at the end of the file or on an error (indicator set).
bool fill_buffer(Stream& stream) {
  if (!readable(stream)) {
    stream.error = true;
    return false;
  }
  ptrdiff_t got = host::read_file(stream.file, stream.buffer, stream_buffer_size);
  if (got <= 0) {
    note_empty_read(stream, got);
    return false;
  }
  stream.start = 0;
  stream.count = static_cast<size_t>(got);
  return true;
}

// The next character as the stream delivers it, or -1 at the end of the data or on an error.
// In text mode carriage returns vanish and a 0x1A ends the data; it stays unread, so every later
// read meets it again.
int next_char(Stream& stream) {
  for (;;) {
    if (stream.start == stream.count && !fill_buffer(stream)) return -1;
    unsigned char byte = stream.buffer[stream.start];
    if (stream.text && byte == end_of_text) {
      stream.at_end = true;
      return -1;
    }
    ++stream.start;
    if (stream.text && byte == '\r') continue;
    return byte;
  }
}

// Reads untranslated bytes, straight into the caller's buffer once the stream's own is empty.
size_t read_raw(Stream& stream, unsigned char* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    if (stream.start == stream.count) {
      if (count - done >= stream_buffer_size && readable(stream)) {
        ptrdiff_t got = host::read_file(stream.file, out + done, count - done);
        if (got <= 0) {
          note_empty_read(stream, got);
          break;
        }
        done += static_cast<size_t>(got);
        continue;
      }
      if (!fill_buffer(stream)) break;
    }
    size_t take = stream.count - stream.start;
    if (take > count - done) take = count - done;
    std::memcpy(out + done, stream.buffer + stream.start, take);
    stream.start += take;
    done += take;
  }
  return done;
}

// A write stream that ever failed to write reports it again here, so a caller that checks only
// the close still learns that the file is incomplete.
bool release(Stream& stream) {
  bool flushed = flush_buffer(stream) && !(stream.writing && stream.error);
  bool closed = stream.file == no_file || host::close_file(stream.file);
  stream.in_use = false;
  stream.file = no_file;
  return flushed && closed;
}

}  // namespace

Stream* open_stream(const char* path, const char* mode_text) {
  Mode mode;
  if (!parse_mode(mode_text, mode)) return nullptr;
  Stream* stream = free_slot();
  if (stream == nullptr) return nullptr;
  FileHandle file = host::open_file(path, mode.writing);
  if (file == no_file) return nullptr;
  stream->in_use = true;
  start_stream(*stream, file, mode);
  return stream;
}

bool reopen_stream(Stream* stream, const char* path, const char* mode_text) {
  flush_buffer(*stream);
  if (stream->file != no_file) host::close_file(stream->file);
  Mode mode;
  bool known = parse_mode(mode_text, mode);
  if (!known) mode = {stream->writing, stream->text};
  FileHandle file = known ? host::open_file(path, mode.writing) : no_file;
  start_stream(*stream, file, mode);
  return file != no_file;
}

size_t read_line(Stream* stream, char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  size_t stored = 0;
  while (stored + 1 < capacity) {
    int c = next_char(*stream);
    if (c < 0) break;
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (stored > 0 || capacity == 1) buffer[stored] = '\0';
  return stored;
}

size_t read_bytes(Stream* stream, void* buffer, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(buffer);
  if (!stream->text) return read_raw(*stream, out, count);
  size_t done = 0;
  while (done < count) {
    int c = next_char(*stream);
    if (c < 0) break;
    out[done++] = static_cast<unsigned char>(c);
  }
  return done;
}

bool at_end(const Stream* stream) { return stream->at_end; }

bool has_error(const Stream* stream) { return stream->error; }

void clear_indicators(Stream* stream) {
  stream->at_end = false;
  stream->error = false;
}

bool seek_to(Stream* stream, long offset) {
  if (!flush_buffer(*stream) || stream->file == no_file) return false;
  if (!host::seek_file(stream->file, offset)) return false;
  stream->start = 0;
  stream->count = 0;
  stream->at_end = false;
  return true;
}

long long file_length(Stream* stream) {
  if (stream->file == no_file) return -1;
  return host::file_length(stream->file);
}

bool write_text(Stream* stream, const char* text) {
  if (!stream->writing || stream->file == no_file) {
    stream->error = true;
    return false;
  }
  for (const char* c = text; *c != '\0'; ++c) {
    if (stream->text && *c == '\n' && !put_byte(*stream, '\r')) return false;
    if (!put_byte(*stream, static_cast<unsigned char>(*c))) return false;
  }
  // A stream whose earlier write failed has lost part of the file: this text cannot complete it.
  return !stream->error;
}

bool close_stream(Stream* stream) {
  if (stream == nullptr || !stream->in_use) return false;
  return release(*stream);
}

int close_all_streams() {
  int closed = 0;
  for (auto& stream : registry) {
    if (!stream.in_use) continue;
    release(stream);
    ++closed;
  }
  return closed;
}

}  // namespace platform
