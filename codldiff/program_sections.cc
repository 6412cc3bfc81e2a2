/*
 * Locates a named section's bytes in an image held in memory, and keeps the checksum of Windows
 * images. find_section picks the ELF or the Windows search by the first bytes, and both walk the
 * whole section table through a bounds-checked Reader so that a second section of the same name is
 * noticed. The reasons they give are phrases such as "has no section named", to be put after a
 * file's name. The three checksum functions share windows_checksum_at, which yields a place only
 * when the headers before it hold and the field fits.
 */
#include "program_sections.h"

#include <cstdint>
#include <cstring>

namespace codldiff {
namespace {

// Reads unsigned numbers of the file's byte order; a read outside the file fails.
class Reader {
 public:
  // Only a reference to the image is kept, so the image must outlive the Reader.
  Reader(const ProgramImage& image, bool big_endian) : image_(image), big_endian_(big_endian) {}

  bool fits(uint64_t offset, uint64_t count) const {
    // Written as a subtraction because offset + count could wrap around with values from the file.
    // In an image of 100 bytes, offset 90 with count 20 fails as 20 > 10; offset 100 with count 0
    // fits.
    return offset <= image_.size() && count <= image_.size() - offset;
  }

  std::optional<uint64_t> number(uint64_t offset, int bytes) const {
    if (!fits(offset, static_cast<uint64_t>(bytes))) return std::nullopt;
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      // The most significant byte is taken first in either order. For the bytes 34 12 in
      // little-endian order, at is 1 and then 0, which gives 0x1234.
      int at = big_endian_ ? i : bytes - 1 - i;
      value = (value << 8) | image_[offset + static_cast<uint64_t>(at)];
    }
    return value;
  }

 private:
  const ProgramImage& image_;
  bool big_endian_;
};

bool starts_with(const ProgramImage& image, const char* magic, size_t length) {
  return image.size() >= length && std::memcmp(image.data(), magic, length) == 0;
}

// ---- ELF -------------------------------------------------------------------------------------

constexpr int ELF_CLASS_32 = 1;
constexpr int ELF_CLASS_64 = 2;
constexpr int ELF_LITTLE_ENDIAN = 1;
constexpr int ELF_BIG_ENDIAN = 2;
constexpr uint64_t SECTION_TYPE_PROGBITS = 1;
// Section counts and indexes from here on are kept elsewhere (extended numbering), which no
// program of ours needs.
constexpr uint64_t SECTION_INDEX_RESERVED = 0xFF00;

// Where the fields lie: the file header's, then each section header's.
struct ElfLayout {
  int word;  // bytes of an address or offset
  uint64_t section_table_at, section_entry_size_at, section_count_at, names_index_at;
  uint64_t entry_size, name_at, type_at, offset_at, size_at;
};

// The values follow the order of ElfLayout's fields. A section's name and type take 4 bytes in
// both classes, but addresses and offsets grow from 4 to 8, which moves a section's offset from 16
// to 24 and its size from 20 to 32.
constexpr ElfLayout ELF32 = {4, 0x20, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20};
constexpr ElfLayout ELF64 = {8, 0x28, 0x3A, 0x3C, 0x3E, 64, 0, 4, 24, 32};

struct ElfSection {
  uint64_t name, type, offset, size;
};

std::optional<ElfSection> elf_section(const Reader& in, const ElfLayout& layout, uint64_t table,
                                      uint64_t index) {
  // With a table at 1000 and entries of 64 bytes, section 3 starts at 1192. The sum relies on the
  // caller having checked that the table fits the file.
  uint64_t at = table + index * layout.entry_size;
  auto name = in.number(at + layout.name_at, 4);
  auto type = in.number(at + layout.type_at, 4);
  auto offset = in.number(at + layout.offset_at, layout.word);
  auto size = in.number(at + layout.size_at, layout.word);
  if (!name || !type || !offset || !size) return std::nullopt;
  return ElfSection{*name, *type, *offset, *size};
}

// The terminated name at offset in the names section, or nullopt when it does not end there.
std::optional<std::string> elf_section_name(const ProgramImage& image, const ElfSection& names,
                                            uint64_t offset) {
  // Keeps the length given to memchr at 1 or more. The names section itself must already be known
  // to lie in the image, since the pointer below is not checked again.
  if (offset >= names.size) return std::nullopt;
  const char* begin = reinterpret_cast<const char*>(image.data() + names.offset + offset);
  const void* end = std::memchr(begin, '\0', names.size - offset);
  if (end == nullptr) return std::nullopt;
  return std::string(begin, static_cast<const char*>(end));
}

std::optional<SectionPlace> find_elf_section(const ProgramImage& image, const std::string& wanted,
                                             std::string& problem) {
  // Bytes 4 and 5 hold the class and the byte order. A file too short for them gives 0, which
  // matches none of the accepted values.
  int elf_class = image.size() > 5 ? image[4] : 0;
  int byte_order = image.size() > 5 ? image[5] : 0;
  if ((elf_class != ELF_CLASS_32 && elf_class != ELF_CLASS_64) ||
      (byte_order != ELF_LITTLE_ENDIAN && byte_order != ELF_BIG_ENDIAN)) {
    problem = "is an ELF file of a class or byte order that codldiff does not read";
    return std::nullopt;
  }
  const ElfLayout& layout = elf_class == ELF_CLASS_64 ? ELF64 : ELF32;
  Reader in(image, byte_order == ELF_BIG_ENDIAN);
  auto table = in.number(layout.section_table_at, layout.word);
  auto entry_size = in.number(layout.section_entry_size_at, 2);
  auto count = in.number(layout.section_count_at, 2);
  auto names_index = in.number(layout.names_index_at, 2);
  // A table offset of 0 means that there is no section table. The entry size must be the layout's
  // own, because elf_section steps by that and not by the file's figure. The count has 16 bits, so
  // the product in the last test cannot overflow.
  if (!table || !entry_size || !count || !names_index || *table == 0 || *count == 0 ||
      *entry_size != layout.entry_size || *names_index >= SECTION_INDEX_RESERVED ||
      *names_index >= *count || !in.fits(*table, *count * layout.entry_size)) {
    problem = "is an ELF file without a section table that codldiff can read";
    return std::nullopt;
  }
  auto names = elf_section(in, layout, *table, *names_index);
  // Has to come before the loop, as elf_section_name reads from this range without a check of its
  // own.
  if (!names || !in.fits(names->offset, names->size)) {
    problem = "is an ELF file whose section names lie outside it";
    return std::nullopt;
  }
  std::optional<SectionPlace> found;
  // The loop goes on after a match to find duplicates. A section whose name cannot be read
  // therefore refuses the file, even when the wanted one was found before it.
  for (uint64_t i = 0; i < *count; ++i) {
    auto section = elf_section(in, layout, *table, i);
    auto name = section ? elf_section_name(image, *names, section->name) : std::nullopt;
    if (!name) {
      problem = "is an ELF file with a section name that lies outside its names";
      return std::nullopt;
    }
    if (*name != wanted) continue;
    if (found) {
      problem = "has two sections named " + wanted;
      return std::nullopt;
    }
    // The type matters because a section of zero-filled data has a size but no bytes in the file;
    // its offset and size would point at something else.
    if (section->type != SECTION_TYPE_PROGBITS || !in.fits(section->offset, section->size)) {
      problem = "has a section " + wanted + " whose bytes are not in the file";
      return std::nullopt;
    }
    found = SectionPlace{ProgramFormat::elf, static_cast<size_t>(section->offset),
                         static_cast<size_t>(section->size)};
  }
  if (!found) problem = "has no section named " + wanted;
  return found;
}

// ---- Windows images --------------------------------------------------------------------------

constexpr uint64_t NEW_HEADER_POINTER_AT = 0x3C;
constexpr uint64_t SECTION_COUNT_AT = 6;          // from the signature
constexpr uint64_t OPTIONAL_HEADER_SIZE_AT = 20;  // from the signature
constexpr uint64_t OPTIONAL_HEADER_AT = 24;       // from the signature
constexpr uint64_t CHECKSUM_AT = 64;              // from the optional header, PE32 and PE32+ alike
constexpr uint64_t PE32_MAGIC = 0x10B;
constexpr uint64_t PE32_PLUS_MAGIC = 0x20B;
constexpr uint64_t SECTION_HEADER_SIZE = 40;
constexpr size_t SECTION_NAME_SIZE = 8;

// Where the checksum field lies, once the headers up to it have been checked.
std::optional<uint64_t> windows_checksum_at(const ProgramImage& image) {
  if (!starts_with(image, "MZ", 2)) return std::nullopt;
  Reader in(image, false);
  auto signature_at = in.number(NEW_HEADER_POINTER_AT, 4);
  if (!signature_at || !in.fits(*signature_at, 4) ||
      std::memcmp(image.data() + *signature_at, "PE\0\0", 4) != 0)
    return std::nullopt;
  auto magic = in.number(*signature_at + OPTIONAL_HEADER_AT, 2);
  // The checksum lies at the same place in these two kinds of optional header; with another magic
  // number the offset would mean nothing.
  if (!magic || (*magic != PE32_MAGIC && *magic != PE32_PLUS_MAGIC)) return std::nullopt;
  uint64_t checksum_at = *signature_at + OPTIONAL_HEADER_AT + CHECKSUM_AT;
  // Callers read and write the four bytes on the strength of this test.
  if (!in.fits(checksum_at, 4)) return std::nullopt;
  return checksum_at;
}

std::optional<SectionPlace> find_windows_section(const ProgramImage& image,
                                                 const std::string& wanted, std::string& problem) {
  Reader in(image, false);
  auto signature_at = in.number(NEW_HEADER_POINTER_AT, 4);
  // The MZ header alone is also that of a plain DOS program; the signature it points to tells the
  // two apart.
  if (!signature_at || !in.fits(*signature_at, 4) ||
      std::memcmp(image.data() + *signature_at, "PE\0\0", 4) != 0) {
    problem = "is an MS-DOS program, not a Windows image";
    return std::nullopt;
  }
  auto count = in.number(*signature_at + SECTION_COUNT_AT, 2);
  auto optional_size = in.number(*signature_at + OPTIONAL_HEADER_SIZE_AT, 2);
  // The section table follows the optional header, whose size varies. With the signature at 0x80
  // and an optional header of 0xF0 bytes, it starts at 0x80 + 24 + 0xF0 = 0x188. A missing size
  // counts as 0 only until the next test refuses it.
  uint64_t table = *signature_at + OPTIONAL_HEADER_AT + optional_size.value_or(0);
  if (!count || !optional_size || !in.fits(table, *count * SECTION_HEADER_SIZE)) {
    problem = "is a Windows image whose section table lies outside it";
    return std::nullopt;
  }
  // Must come before the copy into padded, which has room for just these 8 bytes.
  if (wanted.size() > SECTION_NAME_SIZE) {
    problem = "cannot hold a section named " + wanted + " (a Windows image keeps 8 characters)";
    return std::nullopt;
  }
  char padded[SECTION_NAME_SIZE] = {};
  std::memcpy(padded, wanted.data(), wanted.size());
  std::optional<SectionPlace> found;
  for (uint64_t i = 0; i < *count; ++i) {
    uint64_t at = table + i * SECTION_HEADER_SIZE;
    // All 8 bytes are compared, zeros included, so a name that merely begins with the wanted one
    // does not match. A name of exactly 8 characters has no terminating zero.
    if (std::memcmp(image.data() + at, padded, SECTION_NAME_SIZE) != 0) continue;
    if (found) {
      problem = "has two sections named " + wanted;
      return std::nullopt;
    }
    // The raw size is rounded up to the file's alignment, while the virtual size is the true
    // length: 0x120 bytes may take up 0x200 in the file, and 0x120 is what is returned. A virtual
    // size above the raw size means a tail that exists only in memory, so it is refused.
    auto virtual_size = in.number(at + 8, 4);
    auto raw_size = in.number(at + 16, 4);
    auto raw_at = in.number(at + 20, 4);
    if (!virtual_size || !raw_size || !raw_at || *virtual_size > *raw_size ||
        !in.fits(*raw_at, *virtual_size)) {
      problem = "has a section " + wanted + " whose bytes are not in the file";
      return std::nullopt;
    }
    found = SectionPlace{ProgramFormat::windows, static_cast<size_t>(*raw_at),
                         static_cast<size_t>(*virtual_size)};
  }
  if (!found) problem = "has no section named " + wanted;
  return found;
}

}  // namespace

std::optional<SectionPlace> find_section(const ProgramImage& image, const std::string& name,
                                         std::string& problem) {
  if (starts_with(image, "\x7F" "ELF", 4)) return find_elf_section(image, name, problem);
  if (starts_with(image, "MZ", 2)) return find_windows_section(image, name, problem);
  problem = "is not a program file (ELF or a Windows image)";
  return std::nullopt;
}

std::optional<unsigned> windows_checksum(const ProgramImage& image) {
  auto checksum_at = windows_checksum_at(image);
  if (!checksum_at) return std::nullopt;
  // The checksum field counts as zero, and an odd last byte as a word of its own.
  auto byte = [&](size_t at) -> unsigned {
    // A byte past the end counts as zero, which completes the last word of a file of odd length.
    bool in_field = at >= *checksum_at && at < *checksum_at + 4;
    return at < image.size() && !in_field ? image[at] : 0;
  };
  uint64_t sum = 0;
  for (size_t at = 0; at < image.size(); at += 2) {
    sum += byte(at) | (byte(at + 1) << 8);
    // The carry is added back at each step, so the sum stays within 16 bits: 0xFFFF + 2 = 0x10001
    // becomes 2.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The length is added after the folding, so the result can exceed 16 bits: a sum of 0x1234 for a
  // file of 0x20000 bytes gives 0x21234.
  return static_cast<unsigned>((sum + image.size()) & 0xFFFFFFFFu);
}

std::optional<unsigned> recorded_windows_checksum(const ProgramImage& image) {
  auto checksum_at = windows_checksum_at(image);
  if (!checksum_at) return std::nullopt;
  // The number is sure to be there, because windows_checksum_at has checked that the four bytes
  // fit.
  return static_cast<unsigned>(*Reader(image, false).number(*checksum_at, 4));
}

void update_windows_checksum(ProgramImage& image) {
  auto checksum_at = windows_checksum_at(image);
  // A recorded 0 means that the image keeps no checksum, and it stays 0.
  if (!checksum_at || recorded_windows_checksum(image).value_or(0) == 0) return;
  unsigned checksum = *windows_checksum(image);
  // Least significant byte first, as the header is read: 0x21234 is stored as 34 12 02 00.
  for (int i = 0; i < 4; ++i) image[*checksum_at + i] = static_cast<unsigned char>(checksum >> (8 * i));
}

}  // namespace codldiff
