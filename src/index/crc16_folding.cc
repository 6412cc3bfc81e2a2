// The CRC by carry-less multiplication (see crc16_fold_constants.h for the arithmetic). These
// functions carry their own target attributes, so the rest of the program stays built for the
// baseline processor; crc16_dispatch.cc calls them only where the processor has the instructions.
// Bytes that do not fill a block go through the portable path, which continues the register.
#include "index/crc16_fold_constants.h"
#include "index/crc16_paths.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define FOLD_128_TARGET __attribute__((target("pclmul,ssse3")))
#define FOLD_512_TARGET __attribute__((target("pclmul,ssse3,avx512f,avx512bw,vpclmulqdq")))

namespace {

using namespace crc_fold;

constexpr size_t BLOCK = 16;

FOLD_128_TARGET __m128i pair_of(FoldPair pair) {
  return _mm_set_epi64x(static_cast<long long>(pair.high), static_cast<long long>(pair.low));
}

// A block as a polynomial: its first byte's top bit is the highest coefficient, bit 127.
FOLD_128_TARGET __m128i load_block(const unsigned char* bytes) {
  const __m128i reversed = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reversed);
}

// Something congruent to x times x^D, where factors is fold_by(D).
FOLD_128_TARGET __m128i fold(__m128i x, __m128i factors) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, factors, 0x11), _mm_clmulepi64_si128(x, factors, 0x00));
}

// The register left by a start value of 0 and the 16 bytes of x: (x * x^16) mod P.
FOLD_128_TARGET uint16_t reduce(__m128i x) {
  // x * x^16 = H * x^80 + L * x^16, below x^80.
  const __m128i x80 = _mm_set_epi64x(0, static_cast<long long>(X80_MOD_P));
  __m128i y = _mm_xor_si128(_mm_clmulepi64_si128(x, x80, 0x01), _mm_slli_si128(_mm_move_epi64(x), 2));
  // The 16 bits above x^64 brought down: below x^64.
  const __m128i x64 = _mm_set_epi64x(0, static_cast<long long>(X64_MOD_P));
  __m128i z = _mm_xor_si128(_mm_clmulepi64_si128(y, x64, 0x01), _mm_move_epi64(y));
  // Barrett: the quotient floor(z / P) is floor(floor(z / x^16) * mu / x^48).
  const __m128i mu_and_p = _mm_set_epi64x(static_cast<long long>(POLYNOMIAL), static_cast<long long>(BARRETT_MU));
  __m128i quotient = _mm_srli_si128(_mm_clmulepi64_si128(_mm_srli_epi64(z, 16), mu_and_p, 0x00), 6);
  __m128i remainder = _mm_xor_si128(z, _mm_clmulepi64_si128(quotient, mu_and_p, 0x10));
  return static_cast<uint16_t>(_mm_cvtsi128_si32(remainder) & 0xFFFF);
}

// The register enters the first two bytes of the first block: c * x^(8n) = (c * x^112) * x^(8n-128).
FOLD_128_TARGET __m128i first_block(const unsigned char* bytes, uint16_t crc) {
  return _mm_xor_si128(load_block(bytes), _mm_slli_si128(_mm_cvtsi32_si128(crc), 14));
}

// Folds the whole blocks that remain into x, reduces it and leaves the rest to the portable path.
FOLD_128_TARGET uint16_t finish(__m128i x, const unsigned char* bytes, size_t count) {
  const __m128i one_block = pair_of(FOLD_1_BLOCK);
  for (; count >= BLOCK; count -= BLOCK, bytes += BLOCK) x = _mm_xor_si128(fold(x, one_block), load_block(bytes));
  return crc16_update_portable(reduce(x), bytes, count);
}

// Four blocks in flight, so that the multiplications of one step do not wait for each other.
constexpr size_t STEP_128 = 4 * BLOCK;

FOLD_128_TARGET uint16_t update_folding128(uint16_t crc, const unsigned char* bytes, size_t count) {
  if (count < 2 * STEP_128) return crc16_update_portable(crc, bytes, count);
  __m128i x0 = first_block(bytes, crc);
  __m128i x1 = load_block(bytes + BLOCK);
  __m128i x2 = load_block(bytes + 2 * BLOCK);
  __m128i x3 = load_block(bytes + 3 * BLOCK);
  bytes += STEP_128;
  count -= STEP_128;
  const __m128i four_blocks = pair_of(FOLD_4_BLOCKS);
  for (; count >= STEP_128; count -= STEP_128, bytes += STEP_128) {
    x0 = _mm_xor_si128(fold(x0, four_blocks), load_block(bytes));
    x1 = _mm_xor_si128(fold(x1, four_blocks), load_block(bytes + BLOCK));
    x2 = _mm_xor_si128(fold(x2, four_blocks), load_block(bytes + 2 * BLOCK));
    x3 = _mm_xor_si128(fold(x3, four_blocks), load_block(bytes + 3 * BLOCK));
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(fold(x0, pair_of(FOLD_3_BLOCKS)), fold(x1, pair_of(FOLD_2_BLOCKS))),
                            _mm_xor_si128(fold(x2, pair_of(FOLD_1_BLOCK)), x3));
  return finish(x, bytes, count);
}

// The same on 512-bit registers: four blocks side by side in each, four registers in flight.
constexpr size_t WIDE = 4 * BLOCK;
constexpr size_t STEP_512 = 4 * WIDE;

// The masked forms with all lanes selected stand for the plain broadcast and shuffle, whose
// inline definitions make this compiler warn about a register it leaves undefined on purpose.
constexpr __mmask16 ALL_LANES = 0xFFFF;
constexpr __mmask8 ALL_QUARTER = 0xF;

FOLD_512_TARGET __m512i wide_pair_of(FoldPair pair) {
  return _mm512_maskz_broadcast_i32x4(ALL_LANES, pair_of(pair));
}

FOLD_512_TARGET __m512i load_wide(const unsigned char* bytes) {
  const __m512i reversed = _mm512_maskz_broadcast_i32x4(
      ALL_LANES, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  return _mm512_shuffle_epi8(_mm512_loadu_si512(bytes), reversed);
}

// x * x^D + next, in one three-way exclusive-or.
FOLD_512_TARGET __m512i fold_wide(__m512i x, __m512i factors, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, factors, 0x11),
                                   _mm512_clmulepi64_epi128(x, factors, 0x00), next, 0x96);
}

// The four blocks of a register, the first furthest from the end, folded into one.
FOLD_512_TARGET __m128i narrow(__m512i x) {
  __m128i block0 = _mm512_maskz_extracti32x4_epi32(ALL_QUARTER, x, 0);
  __m128i block1 = _mm512_maskz_extracti32x4_epi32(ALL_QUARTER, x, 1);
  __m128i block2 = _mm512_maskz_extracti32x4_epi32(ALL_QUARTER, x, 2);
  __m128i block3 = _mm512_maskz_extracti32x4_epi32(ALL_QUARTER, x, 3);
  return _mm_xor_si128(_mm_xor_si128(fold(block0, pair_of(FOLD_3_BLOCKS)), fold(block1, pair_of(FOLD_2_BLOCKS))),
                       _mm_xor_si128(fold(block2, pair_of(FOLD_1_BLOCK)), block3));
}

FOLD_512_TARGET uint16_t update_folding512(uint16_t crc, const unsigned char* bytes, size_t count) {
  if (count < 2 * STEP_512) return update_folding128(crc, bytes, count);
  __m512i x0 = _mm512_xor_si512(load_wide(bytes), _mm512_zextsi128_si512(_mm_slli_si128(_mm_cvtsi32_si128(crc), 14)));
  __m512i x1 = load_wide(bytes + WIDE);
  __m512i x2 = load_wide(bytes + 2 * WIDE);
  __m512i x3 = load_wide(bytes + 3 * WIDE);
  bytes += STEP_512;
  count -= STEP_512;
  const __m512i sixteen_blocks = wide_pair_of(FOLD_16_BLOCKS);
  for (; count >= STEP_512; count -= STEP_512, bytes += STEP_512) {
    x0 = fold_wide(x0, sixteen_blocks, load_wide(bytes));
    x1 = fold_wide(x1, sixteen_blocks, load_wide(bytes + WIDE));
    x2 = fold_wide(x2, sixteen_blocks, load_wide(bytes + 2 * WIDE));
    x3 = fold_wide(x3, sixteen_blocks, load_wide(bytes + 3 * WIDE));
  }
  const __m512i four_blocks = wide_pair_of(FOLD_4_BLOCKS);
  __m512i x = fold_wide(fold_wide(fold_wide(x0, four_blocks, x1), four_blocks, x2), four_blocks, x3);
  for (; count >= WIDE; count -= WIDE, bytes += WIDE) x = fold_wide(x, four_blocks, load_wide(bytes));
  return finish(narrow(x), bytes, count);
}

}  // namespace

uint16_t crc16_update_folding128(uint16_t crc, const unsigned char* bytes, size_t count) {
  return update_folding128(crc, bytes, count);
}

uint16_t crc16_update_folding512(uint16_t crc, const unsigned char* bytes, size_t count) {
  return update_folding512(crc, bytes, count);
}

#else

// Without the instructions the folding paths are never chosen; these keep the register right
// should one be called all the same.
uint16_t crc16_update_folding128(uint16_t crc, const unsigned char* bytes, size_t count) {
  return crc16_update_portable(crc, bytes, count);
}

uint16_t crc16_update_folding512(uint16_t crc, const unsigned char* bytes, size_t count) {
  return crc16_update_portable(crc, bytes, count);
}

#endif
