// The name checks over three index tables. The input holds the three files (codlings.ndx, .old,
// .new) separated by 0xFF; each is split into pieces as the loader splits it and laid into its
// table as the loader lays it. The run must end with the first refusal the model finds, in the
// order the checks are made, or pass when the model finds none.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shared/scratch_buffer.h"
#include "fuzz_seam.h"
#include "index/line_table.h"
#include "index/name_checks.h"
#include "reference.h"

namespace {

void fill(LineTable& table, const std::vector<std::string>& pieces) {
  std::memset(&table, 0, sizeof table);
  size_t kept = pieces.size() < MAX_INDEX_SLOTS ? pieces.size() : MAX_INDEX_SLOTS;
  for (size_t i = 0; i < kept; ++i) std::memcpy(table.slots[i], pieces[i].data(), pieces[i].size());
  table.slot_count = static_cast<int16_t>(kept + 1);
}

// A line as its consumers see it: up to the first zero byte.
std::string text_of(const std::string& piece) { return piece.substr(0, piece.find('\0')); }

bool names_a_path(const std::string& line) {
  char marker = line.empty() ? '\0' : line[0];
  if (marker == '*' || marker == '+') return true;
  if (marker == '-' || marker == '|') return false;
  return !(line.size() > 2 && line[2] == ' ');
}

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool bad_name(const std::string& name) {
  return name == "." || name == ".." || model::holds_forbidden(name);
}

// The first refusal, or "" when every name and both tags pass.
std::string model_refusal(const std::vector<std::string>& ndx, const std::vector<std::string>& old_file,
                          const std::vector<std::string>& new_file) {
  size_t ndx_used = ndx.size() < MAX_INDEX_SLOTS ? ndx.size() : MAX_INDEX_SLOTS;
  for (size_t i = 0; i < ndx_used; ++i) {
    std::string line = text_of(ndx[i]);
    if (!names_a_path(line)) continue;
    std::string name = model::cut_name("", line, 2);
    if (bad_name(name)) return "Invalid member name " + name;
    // A changed or added member lies beside the response file.
    if ((line[0] == '*' || line[0] == '+') && same_name_ignoring_case(name, "codlgen.rsp"))
      return "Invalid member name " + name;
  }
  for (const auto* file : {&old_file, &new_file}) {
    size_t used = file->size() < MAX_INDEX_SLOTS ? file->size() : MAX_INDEX_SLOTS;
    for (size_t i = 1; i < used; ++i) {
      std::string name = model::cut_name("", text_of((*file)[i]), 0);
      if (bad_name(name)) return "Invalid member name " + name;
    }
  }
  for (const auto* file : {&old_file, &new_file}) {
    std::string tag = file->empty() ? "" : text_of((*file)[0]);
    if (!tag.empty() && tag.back() == '\n') tag.pop_back();
    if (model::holds_forbidden(tag)) return "Invalid edition tag " + tag;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files(3);
  size_t at = 0;
  for (int f = 0; f < 3; ++f) {
    size_t end = input.find('\xff', at);
    files[f] = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() : end + 1;
  }
  std::vector<std::string> ndx = model::index_pieces(files[0]);
  std::vector<std::string> old_file = model::index_pieces(files[1]);
  std::vector<std::string> new_file = model::index_pieces(files[2]);
  fill(ndx_lines, ndx);
  fill(old_lines, old_file);
  fill(new_lines, new_file);

  std::string refusal;
  try {
    check_index_names();
  } catch (const fuzzing::RunEnded& end) {
    if (end.status != -1) fuzzing::finding("status " + std::to_string(end.status));
    refusal = scratch_buffer.c_str();
    if (refusal.empty()) fuzzing::finding("a refusal without a message");
  }
  std::string expected = model_refusal(ndx, old_file, new_file);
  if (refusal != expected) fuzzing::finding("refusal '" + refusal + "', expected '" + expected + "'");
  return 0;
}
