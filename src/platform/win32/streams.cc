// Streams over Win32 file handles. Files are opened untranslated underneath and the layer does
// text mode itself, so the translation is exactly the one of the POSIX build. Handles are opened
// without inheritance, so no child ever holds one of these files open.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/win32/host_path.h"

namespace platform {

constexpr int MAX_STREAMS = 20;
constexpr size_t STREAM_BUFFER_SIZE = 4096;
constexpr char CARRIAGE_RETURN = '\r';
constexpr char LINE_FEED = '\n';
constexpr char END_OF_TEXT = 0x1A;

struct Stream {
  bool in_use;
  bool text;
  bool writing;
  bool at_end;
  bool failed;
  HANDLE handle;  // INVALID_HANDLE_VALUE after a failed reopen
  char buffer[STREAM_BUFFER_SIZE];
  size_t next;    // reading: the next unread byte of buffer
  size_t filled;  // reading: bytes in buffer; writing: bytes waiting to be written
};

namespace {

Stream streams[MAX_STREAMS];

struct OpenMode {
  bool valid;
  bool text;
  bool writing;
};

OpenMode parse_mode(const char* mode) {
  OpenMode parsed{false, true, false};
  if (mode[0] != 'r' && mode[0] != 'w') return parsed;
  parsed.writing = mode[0] == 'w';
  if (mode[1] == '\0') {
    parsed.valid = true;
  } else if (mode[1] == 'b' && mode[2] == '\0') {
    parsed.valid = true;
    parsed.text = false;
  }
  return parsed;
}

bool is_directory(const HostPath& host) {
  DWORD attributes = GetFileAttributesA(host.text);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_link(const HostPath& host) {
  DWORD attributes = GetFileAttributesA(host.text);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

HANDLE open_handle(const char* path, const OpenMode& mode) {
  HostPath host;
  if (!mode.valid || !to_host_path(path, host) || is_directory(host)) return INVALID_HANDLE_VALUE;
  // A file is never written through a link: the link could lead the write out of the directory
  // the name is in.
  if (mode.writing && is_link(host)) return INVALID_HANDLE_VALUE;
  DWORD access = mode.writing ? GENERIC_WRITE : GENERIC_READ;
  DWORD disposition = mode.writing ? CREATE_ALWAYS : OPEN_EXISTING;
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (mode.writing ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return CreateFileA(host.text, access, sharing, nullptr, disposition, flags, nullptr);
}

void start_on(Stream& stream, HANDLE handle, const OpenMode& mode) {
  stream.handle = handle;
  stream.text = mode.text;
  stream.writing = mode.writing;
  stream.at_end = false;
  stream.failed = false;
  stream.next = 0;
  stream.filled = 0;
}

bool flush_pending(Stream& stream) {
  if (!stream.writing || stream.filled == 0) return true;
  size_t done = 0;
  while (done < stream.filled) {
    DWORD written = 0;
    BOOL ok = WriteFile(stream.handle, stream.buffer + done,
                        static_cast<DWORD>(stream.filled - done), &written, nullptr);
    if (!ok || written == 0) {
      stream.failed = true;
      stream.filled = 0;
      return false;
    }
    done += written;
  }
  stream.filled = 0;
  return true;
}

enum class Fetch { byte, end, failed };

// The next byte as stored, without consuming it.
Fetch peek_raw(Stream& stream, char& byte) {
  if (stream.handle == INVALID_HANDLE_VALUE || stream.writing) return Fetch::failed;
  if (stream.next == stream.filled) {
    DWORD got = 0;
    if (!ReadFile(stream.handle, stream.buffer, sizeof stream.buffer, &got, nullptr)) {
      return Fetch::failed;
    }
    stream.next = 0;
    stream.filled = got;
    if (got == 0) return Fetch::end;
  }
  byte = stream.buffer[stream.next];
  return Fetch::byte;
}

// The next character after text-mode translation. A 0x1A stays unread, so every later read
// meets it again as the end of the data.
Fetch next_char(Stream& stream, char& c) {
  for (;;) {
    Fetch fetched = peek_raw(stream, c);
    if (fetched != Fetch::byte) return fetched;
    if (stream.text && c == END_OF_TEXT) return Fetch::end;
    ++stream.next;
    if (!(stream.text && c == CARRIAGE_RETURN)) return Fetch::byte;
  }
}

// Notes how a read stopped; true when it may go on.
bool note_fetch(Stream& stream, Fetch fetched) {
  if (fetched == Fetch::end) stream.at_end = true;
  if (fetched == Fetch::failed) stream.failed = true;
  return fetched == Fetch::byte;
}

bool put_byte(Stream& stream, char byte) {
  if (stream.filled == sizeof stream.buffer && !flush_pending(stream)) return false;
  stream.buffer[stream.filled++] = byte;
  return true;
}

}  // namespace

Stream* open_stream(const char* path, const char* mode) {
  Stream* free_slot = nullptr;
  for (Stream& stream : streams) {
    if (!stream.in_use) {
      free_slot = &stream;
      break;
    }
  }
  if (!free_slot) return nullptr;
  OpenMode parsed = parse_mode(mode);
  HANDLE handle = open_handle(path, parsed);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  start_on(*free_slot, handle, parsed);
  free_slot->in_use = true;
  return free_slot;
}

bool reopen_stream(Stream* stream, const char* path, const char* mode) {
  flush_pending(*stream);
  if (stream->handle != INVALID_HANDLE_VALUE) CloseHandle(stream->handle);
  OpenMode parsed = parse_mode(mode);
  start_on(*stream, open_handle(path, parsed), parsed);
  return stream->handle != INVALID_HANDLE_VALUE;
}

size_t read_line(Stream* stream, char* buffer, size_t capacity) {
  size_t stored = 0;
  while (stored + 1 < capacity) {
    char c;
    if (!note_fetch(*stream, next_char(*stream, c))) break;
    buffer[stored++] = c;
    if (c == LINE_FEED) break;
  }
  if (stored > 0) buffer[stored] = '\0';
  return stored;
}

size_t read_bytes(Stream* stream, void* buffer, size_t count) {
  char* out = static_cast<char*>(buffer);
  size_t stored = 0;
  while (stored < count) {
    char c;
    if (!note_fetch(*stream, next_char(*stream, c))) break;
    out[stored++] = c;
  }
  return stored;
}

bool at_end(const Stream* stream) { return stream->at_end; }

bool has_error(const Stream* stream) { return stream->failed; }

void clear_indicators(Stream* stream) {
  stream->at_end = false;
  stream->failed = false;
}

bool seek_to(Stream* stream, long offset) {
  if (stream->handle == INVALID_HANDLE_VALUE || !flush_pending(*stream)) return false;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(stream->handle, distance, nullptr, FILE_BEGIN)) return false;
  stream->next = 0;
  stream->filled = 0;
  stream->at_end = false;
  return true;
}

long long file_length(Stream* stream) {
  LARGE_INTEGER size;
  if (stream->handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(stream->handle, &size)) return -1;
  return size.QuadPart;
}

bool write_text(Stream* stream, const char* text) {
  if (stream->handle == INVALID_HANDLE_VALUE || !stream->writing) {
    stream->failed = true;
    return false;
  }
  for (const char* c = text; *c; ++c) {
    if (stream->text && *c == LINE_FEED && !put_byte(*stream, CARRIAGE_RETURN)) return false;
    if (!put_byte(*stream, *c)) return false;
  }
  return true;
}

bool close_stream(Stream* stream) {
  // A write that failed earlier lost data, just as a failed final flush would.
  bool flushed = flush_pending(*stream) && !(stream->writing && stream->failed);
  bool closed = stream->handle == INVALID_HANDLE_VALUE || CloseHandle(stream->handle) != 0;
  stream->handle = INVALID_HANDLE_VALUE;
  stream->in_use = false;
  return flushed && closed;
}

int close_all_streams() {
  int closed = 0;
  for (Stream& stream : streams) {
    if (!stream.in_use) continue;
    close_stream(&stream);
    ++closed;
  }
  return closed;
}

}  // namespace platform
