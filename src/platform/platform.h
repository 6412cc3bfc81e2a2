// The DOS services that codlgen expects, on the host it runs on.
//
// Every name handed to this layer is a DOS-style path as the system composes it: "\" and "/" both
// separate components, a leading separator is the root, a drive prefix ("C:") names nothing on a
// host without drives, and each component is looked up without regard to ASCII case (an exact match
// first, otherwise the first match in byte order; a final component that does not exist is taken as
// spelled). Host paths exist only inside this layer. Nothing here allocates from the heap.
//
// Operations report failure by their result and never end the process, except exit_process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// ---- Path resolution (shared with the stand-in programs) -----------------------------------

// Resolves a DOS-style path to a host path in host[0..capacity). False when the path cannot name
// anything here (a drive prefix) or the result does not fit.
bool resolve_path(const char* dos_path, char* host, size_t capacity);

// True for a path that starts at the root or at a drive; such a path does not depend on the
// current directory.
bool is_absolute_path(const char* dos_path);

// The separator between the elements of PATH on this host (":" on POSIX).
char path_list_separator();

// ---- File system ---------------------------------------------------------------------------

// True when the file system has an entry of that name: a file, a directory, or a link (even one
// that leads nowhere). Opens nothing.
bool entry_exists(const char* path);

// True for an existing regular file that this process may execute.
bool is_program_file(const char* path);

bool make_directory(const char* path);
bool change_directory(const char* path);
bool remove_directory(const char* path);
bool delete_file(const char* path);

// Renames a file; fails when the target exists (DOS rename never replaces).
bool rename_no_replace(const char* from, const char* to);

// Renames a file over an existing target in one atomic step.
bool rename_replace(const char* from, const char* to);

// Deletes, in the directory dir, every entry that matches the DOS wildcard pattern ("*.*" matches
// every name, with or without a point), is not hidden (a name that begins with ".") and is a
// regular file or a symbolic link (a link is removed, never followed). Leaves the current
// directory as it was. Results are not reported.
void delete_matching_files(const char* dir, const char* pattern);

// ---- Streams -------------------------------------------------------------------------------

// An open file. Mode texts as C's: "r" and "w" are text mode (reading drops every carriage
// return and ends at a byte 0x1A; writing writes every line feed as a carriage return and a line
// feed), "rb" and "wb" are untranslated. A stream is opened close-on-exec and recorded in a
// registry, so that close_all_streams can find it.
struct Stream;

// Opens a file; null when it cannot be opened, and when the path names a directory.
Stream* open_stream(const char* path, const char* mode);

// Reopens an open stream on a file in another mode. On failure the stream stays registered but
// every later read fails and sets the error indicator.
bool reopen_stream(Stream* stream, const char* path, const char* mode);

// Reads like fgets: at most capacity - 1 characters, up to and including a line feed, then a
// terminator. Returns the number of characters stored; 0 when the read met the end of the data,
// a 0x1A (text mode) or an error before any character, and then nothing at all is stored.
// Meeting the end sets the end-of-file indicator; a read that stops after a line feed does not.
size_t read_line(Stream* stream, char* buffer, size_t capacity);

// Reads like fread: up to count bytes (translated in text mode); returns how many arrived.
size_t read_bytes(Stream* stream, void* buffer, size_t count);

bool at_end(const Stream* stream);
bool has_error(const Stream* stream);
void clear_indicators(Stream* stream);

// Sets the stream's position to a byte offset from the start of the file.
bool seek_to(Stream* stream, long offset);

// The length of the file behind the stream's handle, without disturbing the stream's position or
// buffer; -1 when it cannot be determined.
long long file_length(Stream* stream);

// Writes a text (translated in text mode). False on a write error.
bool write_text(Stream* stream, const char* text);

// Flushes and closes the stream and takes it out of the registry. False when the flush or the
// close failed.
bool close_stream(Stream* stream);

// Closes every stream this layer opened (never the standard ones); returns how many.
int close_all_streams();

// ---- Standard output, the error stream and the devices -------------------------------------

// Opens the null device on each of the standard descriptors (input, output, error stream) that is
// closed, so that no file the program opens later takes a standard stream's place, and no child
// finds one missing. Every program calls it first, before it opens anything.
void fill_closed_standard_streams();

// Console output. Standard output and the error stream write plain line feeds. Anything written
// to the error stream is preceded by a flush of standard output, so lines appear in run order.
void print_out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_err(const char* format, ...) __attribute__((format(printf, 1, 2)));
void write_err(const char* text);
void flush_out();

// Reopens standard output (file descriptor 1 itself, after a flush, so children inherit it) on the
// device "NUL" (discards everything) or "CON" (the controlling terminal; where the process has
// none, the standard output it was started with). False for any other name or on failure.
bool reopen_stdout(const char* device);

// True while standard output is on "NUL".
bool stdout_on_null();

// ---- Process end ---------------------------------------------------------------------------

// Registers a handler to run at exit, last registered first; non-zero when the 32 places are
// taken. A process that ends otherwise than through exit_process (main returns) runs them too.
int register_exit_handler(void (*handler)());

// Runs the exit handlers, flushes and closes all streams, and ends the process; the parent sees
// the low 8 bits of status.
[[noreturn]] void exit_process(int status);

// ---- Environment and child programs --------------------------------------------------------

// The value of an environment variable, or null.
const char* get_env(const char* name);

struct ChildOutcome {
  enum Kind { exited, signalled, not_found, exec_refused };
  Kind kind;
  int code;  // exit code for exited, signal number for signalled, 0 otherwise
};

// Starts the program file at the DOS-style path with the argument words (argv[0] the program's own
// name, null-terminated), passed straight to exec, without a shell; the child inherits the
// standard streams and the environment. Standard output is flushed first. Waits for the child.
// not_found when the path resolves to no executable regular file. On POSIX the child ends when
// this process ends (on Linux), and an interrupt during the wait is handed on to the child, which
// is killed when it has not ended after a grace period.
ChildOutcome run_program(const char* path, const char* const argv[]);

}  // namespace platform
