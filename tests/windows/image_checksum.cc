// image_checksum FILE: Windows' own checksum of a program file, beside the one its header records.
// Prints both; exit 0 when they agree, 1 when they differ, 2 when the file cannot be read.
#include <windows.h>
#include <imagehlp.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fputs("usage: image_checksum FILE\n", stderr);
    return 2;
  }
  DWORD recorded = 0;
  DWORD computed = 0;
  if (MapFileAndCheckSumA(argv[1], &recorded, &computed) != CHECKSUM_SUCCESS) {
    std::fprintf(stderr, "image_checksum: cannot read %s\n", argv[1]);
    return 2;
  }
  std::printf("recorded %08lX computed %08lX\n", static_cast<unsigned long>(recorded),
              static_cast<unsigned long>(computed));
  return recorded == computed ? 0 : 1;
}
