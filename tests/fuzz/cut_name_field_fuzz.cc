// cut_name_field on lines that end exactly where their storage ends (so that a read past the
// terminator is an AddressSanitizer report), into a buffer of exactly the prefix's length plus
// 13, as the callers size theirs, and compared with the model. The first byte chooses the column
// (0 or 2) and the prefix.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "shared/name_field.h"
#include "fuzz_seam.h"
#include "platform/bounded_text.h"
#include "reference.h"

namespace {

const char* const PREFIXES[] = {nullptr, "", "..\\", "$odl$.wrk\\"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int column = (data[0] & 1) ? 2 : 0;
  const char* prefix = PREFIXES[(data[0] >> 1) % 4];
  std::string prefix_text = prefix ? prefix : "";

  // The line as a loader stores it, up to its first terminator, in storage of just that size.
  std::string line_text(reinterpret_cast<const char*>(data + 1), size - 1);
  line_text = line_text.substr(0, line_text.find('\0'));
  std::unique_ptr<char[]> line(new char[line_text.size() + 1]);
  std::memcpy(line.get(), line_text.c_str(), line_text.size() + 1);

  size_t out_size = prefix_text.size() + 13;
  std::unique_ptr<char[]> storage(new char[out_size]);
  TextBuffer out(storage.get(), out_size);
  char* result = cut_name_field(out, prefix, line.get(), column);

  std::string expected = model::cut_name(prefix_text, line_text, static_cast<size_t>(column));
  if (result != out.data()) fuzzing::finding("result is not the buffer given");
  if (out.overflowed()) fuzzing::finding("a cut name overflowed its buffer");
  if (expected != result) fuzzing::finding("cut '" + std::string(result) + "', expected '" + expected + "'");
  return 0;
}
