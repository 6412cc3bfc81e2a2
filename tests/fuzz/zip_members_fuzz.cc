// The ZIP header reader and the member checks on any bytes (archive_members_fuzz.h).
#include "archive_members_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::check_reader(standins::ArchiveFormat::zip, data, size);
  return 0;
}
