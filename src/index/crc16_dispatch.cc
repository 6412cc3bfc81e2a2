// Chooses the CRC path once, from the processor's feature flags, on the first update.
#include "index/crc16_paths.h"

namespace {

using UpdateFunction = uint16_t (*)(uint16_t, const unsigned char*, size_t);

bool processor_can_fold_128() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

// The 64-byte registers are left alone on Windows: the compiler there does not align the stack
// for them, so a register spilled to the stack could fault.
bool processor_can_fold_512() {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
  return processor_can_fold_128() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq");
#else
  return false;
#endif
}

UpdateFunction function_of(CrcPath path) {
  switch (path) {
    case CrcPath::folding512: return crc16_update_folding512;
    case CrcPath::folding128: return crc16_update_folding128;
    case CrcPath::portable: break;
  }
  return crc16_update_portable;
}

CrcPath fastest_available() {
  if (crc_path_available(CrcPath::folding512)) return CrcPath::folding512;
  if (crc_path_available(CrcPath::folding128)) return CrcPath::folding128;
  return CrcPath::portable;
}

uint16_t choose_then_update(uint16_t crc, const unsigned char* bytes, size_t count);

UpdateFunction chosen_function = choose_then_update;

uint16_t choose_then_update(uint16_t crc, const unsigned char* bytes, size_t count) {
  crc_use_path(fastest_available());
  return chosen_function(crc, bytes, count);
}

}  // namespace

bool crc_path_available(CrcPath path) {
  switch (path) {
    case CrcPath::folding512: return processor_can_fold_512();
    case CrcPath::folding128: return processor_can_fold_128();
    case CrcPath::portable: break;
  }
  return true;
}

// Read back from the function that crc16_update calls, so that it names the code that runs.
CrcPath crc_path_chosen() {
  if (chosen_function == choose_then_update) crc_use_path(fastest_available());
  if (chosen_function == crc16_update_folding512) return CrcPath::folding512;
  if (chosen_function == crc16_update_folding128) return CrcPath::folding128;
  return CrcPath::portable;
}

void crc_use_path(CrcPath path) { chosen_function = function_of(path); }

uint16_t crc16_update_on(CrcPath path, uint16_t crc, const void* data, size_t count) {
  return function_of(path)(crc, static_cast<const unsigned char*>(data), count);
}

uint16_t crc16_update_chosen(uint16_t crc, const unsigned char* bytes, size_t count) {
  return chosen_function(crc, bytes, count);
}
