// Named sections of a program file, found through the file's own headers: ELF (32 or 64 bits,
// either byte order) and Windows images (PE32 and PE32+). Every offset and count read from the
// file is checked against its size before it is used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace codldiff {

using ProgramImage = std::vector<unsigned char>;

enum class ProgramFormat { elf, windows };

// Where a section's bytes lie in the file.
struct SectionPlace {
  ProgramFormat format;
  size_t offset;
  size_t size;  // ELF: the section's size; Windows: its virtual size, which the file holds whole
};

// The one section of that name, with its bytes in the file. Empty, and why in problem, when the
// file is of neither format, its headers do not hold together, or it has no such section or two.
std::optional<SectionPlace> find_section(const ProgramImage& image, const std::string& name,
                                         std::string& problem);

// A Windows image records a checksum of the whole file in its optional header; the loader checks
// it only for drivers and some system files, but it must still hold for the file. Computes it
// again after a change, where the image records one (not zero); other images are left as they are.
void update_windows_checksum(ProgramImage& image);

// The checksum of a Windows image as its linker computes it (the 16-bit sums of the file with the
// checksum field left out, folded, plus the file's length); nullopt for a file that is no
// Windows image. For tests, and for update_windows_checksum.
std::optional<unsigned> windows_checksum(const ProgramImage& image);

// The checksum a Windows image records; nullopt for a file that is no Windows image.
std::optional<unsigned> recorded_windows_checksum(const ProgramImage& image);

}  // namespace codldiff
