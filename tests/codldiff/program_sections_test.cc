// Finding a named section in a program file: ELF of both classes and byte orders and Windows
// images, each from headers written here; headers that do not hold together; every cut of a real
// program; the checksum of a Windows image.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "codldiff/program_sections.h"
#include "support/files.h"
#include "support/binaries.h"

namespace {

using codldiff::find_section;
using codldiff::ProgramFormat;
using codldiff::ProgramImage;

// Writes the low bytes of value at an offset and grows the image with zeros when it is too short;
// it never shrinks it, so the same call builds a header and later damages it.
void put(ProgramImage& image, size_t at, uint64_t value, int bytes, bool big_endian = false) {
  if (image.size() < at + static_cast<size_t>(bytes)) image.resize(at + static_cast<size_t>(bytes));
  for (int i = 0; i < bytes; ++i) {
    // The first byte takes the highest bits in big-endian order: 0x1234 in 2 bytes gives shifts 8
    // and 0, so 12 34; little-endian gives 34 12.
    int shift = 8 * (big_endian ? bytes - 1 - i : i);
    image[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> shift);
  }
}

// Takes the length from the string and adds no terminator, so zeros inside it are kept, as the
// "PE\0\0" signature needs.
void put_bytes(ProgramImage& image, size_t at, const std::string& bytes) {
  if (image.size() < at + bytes.size()) image.resize(at + bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) image[at + i] = static_cast<unsigned char>(bytes[i]);
}

// One description serves both file formats; only ElfFile looks at type, WindowsFile writes the
// bytes of every section.
struct Section {
  std::string name;
  uint32_t type;  // 1: bytes in the file, 8: none
  std::string bytes;
};

// 64 letters, A to Z over and over and ending in L, so that a range found at a wrong offset or
// with a wrong length does not compare equal.
const std::string RECORD_BYTES = [] {
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>('A' + i % 26);
  return bytes;
}();

// An ELF file: the header, each section's bytes, the section names, then the section headers
// (the null section first, the names last).
struct ElfFile {
  bool is64 = true;
  bool big_endian = false;
  std::vector<Section> sections = {{".text", 1, "code"}, {".codlset", 1, RECORD_BYTES},
                                   {".bss", 8, ""}};

  // Where things were put, for tests that damage them.
  size_t table_at = 0, names_at = 0, names_size = 0;

  size_t entry_size() const { return is64 ? 64 : 40; }
  // Holds only after build() has set table_at. Index 0 is the null section, so by default .text is
  // 1, .codlset 2, .bss 3 and the names 4.
  size_t header_at(size_t index) const { return table_at + index * entry_size(); }

  // Lays the file out from front to back, because each header needs offsets known only once the
  // bytes are placed. It is not const: it records the places that the damaging tests use
  // afterwards.
  ProgramImage build() {
    ProgramImage image;
    // The literal is split because E is a hex digit and would otherwise be read as part of the \x
    // escape.
    put_bytes(image, 0, std::string("\x7F" "ELF", 4));
    image.resize(is64 ? 64 : 52);
    // The identification bytes: class 2 is 64-bit and 1 is 32-bit, byte order 2 is big-endian and
    // 1 is little-endian, then the version.
    image[4] = is64 ? 2 : 1;
    image[5] = big_endian ? 2 : 1;
    image[6] = 1;
    std::vector<size_t> data_at, name_at;
    for (const Section& section : sections) {
      data_at.push_back(image.size());
      put_bytes(image, image.size(), section.type == 8 ? "" : section.bytes);
    }
    // The names begin with a zero byte, so name offset 0 is the empty name of the null section.
    // The default sections then get offsets 1, 7 and 16, .shstrtab gets 21, and the names take 31
    // bytes.
    std::string names(1, '\0');
    for (const Section& section : sections) {
      name_at.push_back(names.size());
      names += section.name + '\0';
    }
    size_t names_name = names.size();
    names += std::string(".shstrtab") + '\0';
    names_at = image.size();
    names_size = names.size();
    put_bytes(image, names_at, names);
    // Rounds up to a multiple of 8. In the default 64-bit file the names end at 64 + 4 + 64 + 31 =
    // 163, so the table starts at 168.
    table_at = (image.size() + 7) / 8 * 8;
    size_t count = sections.size() + 2;
    // The two extra entries are the null section and the names. Resizing fills with zeros, which
    // is all the null header needs, and makes the table the last thing in the file.
    image.resize(table_at + count * entry_size());
    // Fills in just the fields for name, type, offset and size; the others stay zero. Offset and
    // size are 8 bytes wide in a 64-bit file and 4 in a 32-bit one, hence the differing positions.
    auto header = [&](size_t index, size_t name, uint32_t type, size_t offset, size_t size) {
      size_t at = header_at(index);
      int word = is64 ? 8 : 4;
      put(image, at, name, 4, big_endian);
      put(image, at + 4, type, 4, big_endian);
      put(image, at + (is64 ? 24 : 16), offset, word, big_endian);
      put(image, at + (is64 ? 32 : 20), size, word, big_endian);
    };
    for (size_t i = 0; i < sections.size(); ++i)
      header(i + 1, name_at[i], sections[i].type, data_at[i], sections[i].bytes.size());
    header(count - 1, names_name, 3, names_at, names_size);
    // The file header comes last, when the table's place is known: table offset, entry size, entry
    // count and the index of the names, each at the position its class prescribes.
    put(image, is64 ? 0x28 : 0x20, table_at, is64 ? 8 : 4, big_endian);
    put(image, is64 ? 0x3A : 0x2E, entry_size(), 2, big_endian);
    put(image, is64 ? 0x3C : 0x30, count, 2, big_endian);
    put(image, is64 ? 0x3E : 0x32, count - 1, 2, big_endian);
    return image;
  }
};

TEST(ElfSections, AreFoundInBothClassesAndByteOrders) {
  for (bool is64 : {true, false}) {
    for (bool big_endian : {false, true}) {
      SCOPED_TRACE(std::string(is64 ? "64" : "32") + (big_endian ? " big-endian" : " little-endian"));
      ElfFile file;
      file.is64 = is64;
      file.big_endian = big_endian;
      ProgramImage image = file.build();
      std::string problem;
      auto place = find_section(image, ".codlset", problem);
      ASSERT_TRUE(place) << problem;
      EXPECT_EQ(place->format, ProgramFormat::elf);
      EXPECT_EQ(place->size, RECORD_BYTES.size());
      EXPECT_EQ(std::string(image.begin() + static_cast<long>(place->offset),
                            image.begin() + static_cast<long>(place->offset + place->size)),
                RECORD_BYTES);
      // A longer name that starts with an existing one must not match.
      EXPECT_FALSE(find_section(image, ".codlsetx", problem));
      EXPECT_EQ(problem, "has no section named .codlsetx");
    }
  }
}

// The damage is done to a finished image, so the ElfFile passed along already knows where its
// table and names lie. The label also becomes part of the test's name.
struct ElfDamage {
  const char* label;
  std::function<void(ElfFile& file, ProgramImage& image)> damage;
  const char* problem;
};

// The fixed positions are those of the default 64-bit little-endian header: 0x28 table offset,
// 0x3A entry size, 0x3C count, 0x3E index of the names. In the wrapping case the offset is 2^64 -
// 9; adding the table's 5 * 64 = 320 bytes gives 311, which looks as if it were inside the
// 488-byte file.
const ElfDamage ELF_DAMAGES[] = {
    {"another class", [](ElfFile&, ProgramImage& image) { image[4] = 3; },
     "is an ELF file of a class or byte order that codldiff does not read"},
    {"another byte order", [](ElfFile&, ProgramImage& image) { image[5] = 0; },
     "is an ELF file of a class or byte order that codldiff does not read"},
    {"no section table", [](ElfFile&, ProgramImage& image) { put(image, 0x28, 0, 8); },
     "is an ELF file without a section table that codldiff can read"},
    {"a table beyond the end", [](ElfFile&, ProgramImage& image) { put(image, 0x28, image.size() - 8, 8); },
     "is an ELF file without a section table that codldiff can read"},
    {"a table at an offset that wraps", [](ElfFile&, ProgramImage& image) { put(image, 0x28, ~0ull - 8, 8); },
     "is an ELF file without a section table that codldiff can read"},
    {"another entry size", [](ElfFile&, ProgramImage& image) { put(image, 0x3A, 40, 2); },
     "is an ELF file without a section table that codldiff can read"},
    {"no sections", [](ElfFile&, ProgramImage& image) { put(image, 0x3C, 0, 2); },
     "is an ELF file without a section table that codldiff can read"},
    {"names in a reserved section index", [](ElfFile&, ProgramImage& image) { put(image, 0x3E, 0xFFFF, 2); },
     "is an ELF file without a section table that codldiff can read"},
    {"names beyond the last section", [](ElfFile&, ProgramImage& image) { put(image, 0x3E, 5, 2); },
     "is an ELF file without a section table that codldiff can read"},
    {"names beyond the end",
     [](ElfFile& file, ProgramImage& image) { put(image, file.header_at(4) + 32, image.size(), 8); },
     "is an ELF file whose section names lie outside it"},
    {"a name beyond the names",
     [](ElfFile& file, ProgramImage& image) { put(image, file.header_at(1), file.names_size, 4); },
     "is an ELF file with a section name that lies outside its names"},
    {"names without their last terminator",
     [](ElfFile& file, ProgramImage& image) {
       // This zero ends .shstrtab, not the name being looked for; the file is still to be refused
       // as a whole.
       image[file.names_at + file.names_size - 1] = 'x';
     },
     "is an ELF file with a section name that lies outside its names"},
    {"bytes beyond the end",
     [](ElfFile& file, ProgramImage& image) { put(image, file.header_at(2) + 32, image.size(), 8); },
     "has a section .codlset whose bytes are not in the file"},
    {"no bytes in the file",
     [](ElfFile& file, ProgramImage& image) { put(image, file.header_at(2) + 4, 8, 4); },
     "has a section .codlset whose bytes are not in the file"},
    {"two of that name",
     [](ElfFile& file, ProgramImage& image) {
       // Gives .text the name offset of .codlset, read back from the low two bytes of its header
       // (7 here), so both headers share one name.
       put(image, file.header_at(1), image[file.header_at(2)] | (image[file.header_at(2) + 1] << 8), 4);
     },
     "has two sections named .codlset"},
};

class ElfDamageTest : public ::testing::TestWithParam<ElfDamage> {};

TEST_P(ElfDamageTest, IsRefusedWithItsReason) {
  ElfFile file;
  ProgramImage image = file.build();
  GetParam().damage(file, image);
  std::string problem;
  EXPECT_FALSE(find_section(image, ".codlset", problem));
  EXPECT_EQ(problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Each, ElfDamageTest, ::testing::ValuesIn(ELF_DAMAGES), [](const auto& info) {
  std::string name;
  for (const char* c = info.param.label; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
});

// The section headers lie at the end of the file: every cut short of the whole file loses them,
// and reading one never goes past its end (the sanitizers watch).
TEST(ElfSections, EveryCutOfARealProgramIsRefused) {
  std::string bytes = testsupport::read_file(testsupport::codlgen_binary());
  ProgramImage image(bytes.begin(), bytes.end());
  std::string problem;
  // The whole program has to pass first, or the refusals below would prove nothing about the cuts.
  ASSERT_TRUE(find_section(image, ".codlset", problem)) << problem;
  size_t whole = image.size();
  for (size_t length = whole - 1; length > 0; --length) {
    // Trying each length would take too long on a big file, so all cuts near either end are tried
    // and, between them, multiples of 509. Adding 8192 to length avoids an unsigned wrap when the
    // file is smaller than that.
    bool near_an_end = length < 256 || length + 8192 > whole;
    if (!near_an_end && length % 509 != 0) continue;
    // Works on one image without copying because the lengths only go down; growing it again would
    // put zeros where the program's bytes were.
    image.resize(length);
    // Cleared so that the message checked below comes from this cut and not from the one before.
    problem.clear();
    ASSERT_FALSE(find_section(image, ".codlset", problem)) << length;
    ASSERT_FALSE(problem.empty()) << length;
  }
  // The loop stops at length 1, so the empty file is tried here.
  image.clear();
  EXPECT_FALSE(find_section(image, ".codlset", problem));
  EXPECT_EQ(problem, "is not a program file (ELF or a Windows image)");
}

// A Windows image: the MS-DOS header pointing at the signature, the file header, the optional
// header (PE32+) with its checksum, the section table, each section's bytes at 0x400 and after.
struct WindowsFile {
  std::vector<Section> sections = {{".text", 1, "code"}, {".codlset", 1, RECORD_BYTES}};
  // Zero means that the image records no checksum; the last test sets that.
  uint32_t checksum = 0x1234;
  static constexpr size_t SIGNATURE_AT = 0x80;
  // The signature and file header take 4 + 20 = 24 bytes and the optional header 0xF0, so the
  // table starts at 0x188 and the checksum field lies at 0xD8.
  static constexpr size_t TABLE_AT = SIGNATURE_AT + 24 + 0xF0;
  static constexpr size_t CHECKSUM_AT = SIGNATURE_AT + 24 + 64;

  ProgramImage build() const {
    ProgramImage image;
    put_bytes(image, 0, "MZ");
    put(image, 0x3C, SIGNATURE_AT, 4);
    put_bytes(image, SIGNATURE_AT, std::string("PE\0\0", 4));
    put(image, SIGNATURE_AT + 4, 0x8664, 2);
    put(image, SIGNATURE_AT + 6, sections.size(), 2);
    put(image, SIGNATURE_AT + 20, 0xF0, 2);
    put(image, SIGNATURE_AT + 24, 0x20B, 2);
    put(image, CHECKSUM_AT, checksum, 4);
    // Each section gets a slot of 0x200 bytes from here on. Two 40-byte headers end at 0x1D8; from
    // the sixteenth section on, the table would run into this data.
    size_t data_at = 0x400;
    for (size_t i = 0; i < sections.size(); ++i) {
      size_t at = TABLE_AT + 40 * i;
      // The name field has 8 bytes: a shorter name is followed by zeros, while .codlset fills it
      // and has no terminator.
      put_bytes(image, at, sections[i].name.substr(0, 8));
      // The size in memory is the real length, and the size in the file, at +16, is the padded
      // slot. The test that expects 64 for .codlset depends on the two being different.
      put(image, at + 8, sections[i].bytes.size(), 4);
      put(image, at + 12, 0x1000 * (i + 1), 4);
      put(image, at + 16, 0x200, 4);
      put(image, at + 20, data_at, 4);
      put_bytes(image, data_at, sections[i].bytes);
      data_at += 0x200;
    }
    // Pads the last section to its full slot, so that the file really holds the 0x200 bytes its
    // header promises.
    image.resize(data_at);
    return image;
  }
};

TEST(WindowsSections, AreFoundByTheirEightCharacters) {
  ProgramImage image = WindowsFile().build();
  std::string problem;
  auto place = find_section(image, ".codlset", problem);
  ASSERT_TRUE(place) << problem;
  EXPECT_EQ(place->format, ProgramFormat::windows);
  // .codlset is the second section, so its slot is at 0x400 + 0x200.
  EXPECT_EQ(place->offset, 0x600u);
  EXPECT_EQ(place->size, 64u);
  EXPECT_FALSE(find_section(image, ".codlse", problem));
  EXPECT_EQ(problem, "has no section named .codlse");
  // Nine characters cut to eight would be .codlset, so such a name must be refused, not shortened
  // and found.
  EXPECT_FALSE(find_section(image, ".codlsets", problem));
  EXPECT_EQ(problem, "cannot hold a section named .codlsets (a Windows image keeps 8 characters)");
}

TEST(WindowsSections, HeadersThatDoNotHoldTogetherAreRefused) {
  // TABLE_AT + 40 is the header of .codlset. Its virtual size of 0x201 is one more than the 0x200
  // bytes in the file, and an offset 8 before the end leaves 8 bytes for a section of 64. A
  // signature offset of 0x40 points at zeros.
  const struct {
    const char* label;
    std::function<void(ProgramImage&)> damage;
    const char* problem;
  } cases[] = {
      {"an MS-DOS program", [](ProgramImage& image) { put(image, 0x3C, 0x40, 4); },
       "is an MS-DOS program, not a Windows image"},
      {"a signature beyond the end", [](ProgramImage& image) { put(image, 0x3C, 0xFFFFFFFF, 4); },
       "is an MS-DOS program, not a Windows image"},
      {"a table beyond the end", [](ProgramImage& image) { put(image, WindowsFile::SIGNATURE_AT + 6, 0xFFFF, 2); },
       "is a Windows image whose section table lies outside it"},
      {"a virtual size beyond the bytes in the file",
       [](ProgramImage& image) { put(image, WindowsFile::TABLE_AT + 40 + 8, 0x201, 4); },
       "has a section .codlset whose bytes are not in the file"},
      {"bytes beyond the end",
       [](ProgramImage& image) { put(image, WindowsFile::TABLE_AT + 40 + 20, image.size() - 8, 4); },
       "has a section .codlset whose bytes are not in the file"},
      {"two of that name",
       [](ProgramImage& image) { put_bytes(image, WindowsFile::TABLE_AT, ".codlset"); },
       "has two sections named .codlset"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ProgramImage image = WindowsFile().build();
    c.damage(image);
    std::string problem;
    EXPECT_FALSE(find_section(image, ".codlset", problem));
    EXPECT_EQ(problem, c.problem);
  }
}

// After a change the recorded checksum is computed again; an image that records none keeps none.
TEST(WindowsChecksum, IsComputedAgainWhereTheImageRecordsOne) {
  ProgramImage image = WindowsFile().build();
  image.push_back(0x5A);  // an odd length: the last byte counts as a word of its own
  std::optional<unsigned> first = codldiff::windows_checksum(image);
  ASSERT_TRUE(first);
  // Changes one byte of .codlset, so the checksum taken before no longer fits.
  image[0x600] ^= 0x01;
  codldiff::update_windows_checksum(image);
  EXPECT_EQ(codldiff::recorded_windows_checksum(image), codldiff::windows_checksum(image));
  EXPECT_NE(codldiff::recorded_windows_checksum(image), first);
  // The field itself does not count.
  std::optional<unsigned> recorded = codldiff::recorded_windows_checksum(image);
  // A second update with nothing changed must give the same value, although the first one rewrote
  // the field inside the image.
  codldiff::update_windows_checksum(image);
  EXPECT_EQ(codldiff::recorded_windows_checksum(image), recorded);

  WindowsFile without;
  without.checksum = 0;
  ProgramImage unrecorded = without.build();
  unrecorded[0x600] ^= 0x01;
  codldiff::update_windows_checksum(unrecorded);
  EXPECT_EQ(codldiff::recorded_windows_checksum(unrecorded), 0u);
  // An ELF file has no such checksum, so the result is empty, not zero.
  EXPECT_FALSE(codldiff::windows_checksum(ElfFile().build()));
}

}  // namespace
