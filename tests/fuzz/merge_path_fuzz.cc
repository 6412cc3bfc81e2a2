// merge_path against the model. Input: a byte whose low six bits leave out (null) the texts
// drive, path, dir, fullname, name and ext; a byte for the output buffer's size (1 to 256); then
// the six texts separated by 0xFF. The buffer is exactly that size, so a write past it is an
// AddressSanitizer report; a result that does not fit must show as overflowed and be a beginning
// of the full result.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shared/paths.h"
#include "fuzz_seam.h"
#include "platform/bounded_text.h"

namespace {

enum Part { drive, path, dir, fullname, name, ext, part_count };

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The composition rules, one after the other.
std::string model_merge(const std::vector<const char*>& parts) {
  auto given = [&](Part p) { return parts[p] != nullptr && parts[p][0] != '\0'; };
  std::string out;
  if (given(path)) {
    out = parts[path];
  } else {
    if (given(drive)) out += parts[drive];
    if (given(dir)) out += parts[dir];
  }
  for (char& c : out)
    if (c == '/') c = '\\';
  if (!out.empty() && out.back() != '\\' && out.back() != ':') out += '\\';
  if (given(fullname)) return upper(out + parts[fullname]);
  if (!given(name)) return out;
  out += parts[name];
  if (given(ext)) {
    if (parts[ext][0] != '.') out += '.';
    out += parts[ext];
  }
  return upper(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  unsigned absent = data[0];
  size_t out_size = 1 + data[1];
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);

  std::vector<std::string> texts(part_count);
  size_t at = 0;
  for (int p = 0; p < part_count; ++p) {
    size_t end = rest.find('\xff', at);
    std::string piece = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
    texts[p] = piece.substr(0, piece.find('\0'));
    at = end == std::string::npos ? rest.size() : end + 1;
  }
  std::vector<const char*> parts(part_count);
  for (int p = 0; p < part_count; ++p) parts[p] = (absent >> p) & 1 ? nullptr : texts[p].c_str();

  std::unique_ptr<char[]> storage(new char[out_size]);
  TextBuffer out(storage.get(), out_size);
  const char* result =
      merge_path(out, parts[drive], parts[path], parts[dir], parts[fullname], parts[name], parts[ext]);

  std::string expected = model_merge(parts);
  if (result != out.c_str()) fuzzing::finding("result is not the buffer given");
  bool fits = expected.size() <= out.capacity();
  if (fits && (out.overflowed() || expected != result))
    fuzzing::finding("merge gave '" + std::string(result) + "', expected '" + expected + "'");
  if (!fits && !out.overflowed()) fuzzing::finding("a path too long for its buffer was not marked");
  if (!fits && expected.compare(0, std::strlen(result), result) != 0)
    fuzzing::finding("a cut path '" + std::string(result) + "' is not a beginning of '" + expected + "'");
  return 0;
}
