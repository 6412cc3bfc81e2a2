// Streams over file descriptors, with DOS text mode done here: POSIX has none. Every stream lives
// in a fixed registry, so that all of them can be closed at once and none leaks into a child.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_path.h"
#include "platform/platform.h"
#include "platform/system_calls.h"

namespace platform {

constexpr size_t stream_buffer_size = 4096;
constexpr unsigned char end_of_text = 0x1A;

struct Stream {
  bool in_use;
  int fd;  // -1 after a failed reopen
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
    if (strcmp(text, name.text) == 0) {
      mode = name.mode;
      return true;
    }
  }
  return false;
}

// A descriptor at 0, 1 or 2 would stand in for a standard stream (when the program was started
// without one), so a file opened there is moved above them.
int above_standard_streams(int fd) {
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int error = errno;
  sys::close(fd);
  errno = error;
  return moved;
}

// Opens a file for a stream: close-on-exec, never a directory.
int open_file(const char* path, const Mode& mode) {
  HostPath host;
  if (!to_host_path(path, host)) return -1;
  // A file is never written through a symbolic link: the link could lead the write out of the
  // directory the name is in (a link that came with an unpacked update package, say).
  int flags = O_CLOEXEC | O_NOCTTY |
              (mode.writing ? O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW : O_RDONLY);
  int fd = sys::open(host.text, flags, 0666);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    sys::close(fd);
    errno = EISDIR;
    return -1;
  }
  return above_standard_streams(fd);
}

void start_stream(Stream& stream, int fd, const Mode& mode) {
  stream.fd = fd;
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

bool write_all(int fd, const unsigned char* data, size_t count) {
  while (count > 0) {
    ssize_t written = sys::write(fd, data, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

bool flush_buffer(Stream& stream) {
  if (!stream.writing || stream.count == 0) return true;
  bool written = stream.fd >= 0 && write_all(stream.fd, stream.buffer, stream.count);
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

// Refills an empty buffer; false at the end of the file or on an error (indicator set).
bool fill_buffer(Stream& stream) {
  if (stream.fd < 0 || stream.writing) {
    stream.error = true;
    return false;
  }
  ssize_t got;
  do {
    got = sys::read(stream.fd, stream.buffer, stream_buffer_size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) stream.error = true;
  if (got == 0) stream.at_end = true;
  if (got <= 0) return false;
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
      if (count - done >= stream_buffer_size && stream.fd >= 0 && !stream.writing) {
        ssize_t got = sys::read(stream.fd, out + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) stream.error = true;
        if (got == 0) stream.at_end = true;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
        continue;
      }
      if (!fill_buffer(stream)) break;
    }
    size_t take = stream.count - stream.start;
    if (take > count - done) take = count - done;
    memcpy(out + done, stream.buffer + stream.start, take);
    stream.start += take;
    done += take;
  }
  return done;
}

// A write stream that ever failed to write reports it again here, so a caller that checks only
// the close still learns that the file is incomplete.
bool release(Stream& stream) {
  bool flushed = flush_buffer(stream) && !(stream.writing && stream.error);
  bool closed = stream.fd < 0 || sys::close(stream.fd) == 0;
  stream.in_use = false;
  stream.fd = -1;
  return flushed && closed;
}

// Streams still open when the process ends are flushed and closed after every exit handler,
// since this is registered before any of them.
void close_streams_at_exit() { close_all_streams(); }

struct ExitRegistration {
  ExitRegistration() { atexit(close_streams_at_exit); }
} exit_registration;

}  // namespace

Stream* open_stream(const char* path, const char* mode_text) {
  Mode mode;
  if (!parse_mode(mode_text, mode)) return nullptr;
  Stream* stream = free_slot();
  if (stream == nullptr) return nullptr;
  int fd = open_file(path, mode);
  if (fd < 0) return nullptr;
  stream->in_use = true;
  start_stream(*stream, fd, mode);
  return stream;
}

bool reopen_stream(Stream* stream, const char* path, const char* mode_text) {
  flush_buffer(*stream);
  if (stream->fd >= 0) sys::close(stream->fd);
  Mode mode;
  bool known = parse_mode(mode_text, mode);
  if (!known) mode = {stream->writing, stream->text};
  int fd = known ? open_file(path, mode) : -1;
  start_stream(*stream, fd, mode);
  return fd >= 0;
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
  if (!flush_buffer(*stream) || stream->fd < 0) return false;
  if (lseek(stream->fd, offset, SEEK_SET) < 0) return false;
  stream->start = 0;
  stream->count = 0;
  stream->at_end = false;
  return true;
}

long long file_length(Stream* stream) {
  struct stat info;
  if (stream->fd < 0 || fstat(stream->fd, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

bool write_text(Stream* stream, const char* text) {
  if (!stream->writing || stream->fd < 0) {
    stream->error = true;
    return false;
  }
  for (const char* c = text; *c != '\0'; ++c) {
    if (stream->text && *c == '\n' && !put_byte(*stream, '\r')) return false;
    if (!put_byte(*stream, static_cast<unsigned char>(*c))) return false;
  }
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
