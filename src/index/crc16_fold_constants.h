// The constants of the CRC by carry-less multiplication, derived from the polynomial when the
// program is compiled.
//
// The register after a run of bytes, c' = (c * x^(8n) + M(x) * x^16) mod P, is linear in the
// message, so a 128-bit block X that lies D bits before the end of what has been folded so far
// may be replaced by anything congruent to X * x^D modulo P. Splitting X into halves H * x^64 + L,
// that is H * (x^(D+64) mod P) + L * (x^D mod P): two carry-less products of 64 by 16 bits, which
// fit in 128 bits again. The last block is reduced to 16 bits by Barrett's method.
#pragma once

#include <cstdint>

namespace crc_fold {

// P(x) with its x^16 term.
constexpr uint32_t POLYNOMIAL = 0x11021;

// x^k mod P, one multiplication by x at a time.
constexpr uint64_t x_power_mod(unsigned k) {
  uint32_t remainder = 1;
  for (unsigned i = 0; i < k; ++i) {
    remainder <<= 1;
    if (remainder & 0x10000u) remainder ^= POLYNOMIAL;
  }
  return remainder;
}

// floor(x^64 / P) by long division: the dividend's single set bit brought down first, then zeros.
constexpr uint64_t barrett_quotient() {
  uint32_t remainder = 0;
  uint64_t quotient = 0;
  for (int i = 64; i >= 0; --i) {
    remainder = (remainder << 1) | (i == 64 ? 1u : 0u);
    if (remainder & 0x10000u) {
      remainder ^= POLYNOMIAL;
      quotient |= uint64_t{1} << i;
    }
  }
  return quotient;
}

// The pair of factors that moves a block D bits on: high half, low half.
struct FoldPair {
  uint64_t high;
  uint64_t low;
};

constexpr FoldPair fold_by(unsigned bits) { return {x_power_mod(bits + 64), x_power_mod(bits)}; }

// Moves one 128-bit block on by one block, by four (one 64-byte step of four accumulators), and
// by sixteen (one 256-byte step of four 512-bit accumulators).
constexpr FoldPair FOLD_1_BLOCK = fold_by(128);
constexpr FoldPair FOLD_2_BLOCKS = fold_by(256);
constexpr FoldPair FOLD_3_BLOCKS = fold_by(384);
constexpr FoldPair FOLD_4_BLOCKS = fold_by(512);
constexpr FoldPair FOLD_16_BLOCKS = fold_by(2048);

// The last block X times x^16: H * x^80 + L * x^16, then the 16 bits above x^64 brought down.
constexpr uint64_t X80_MOD_P = x_power_mod(80);
constexpr uint64_t X64_MOD_P = x_power_mod(64);
constexpr uint64_t BARRETT_MU = barrett_quotient();

// The carry-less product's low 64 bits, for the checks below.
constexpr uint64_t carryless_low(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  for (int i = 0; i < 64; ++i)
    if ((b >> i) & 1) product ^= a << i;
  return product;
}

// Checks of the derivation itself: x^16 mod P is P without its top term; the quotient has degree
// 48, and mu * P differs from x^64 by a remainder of degree below 16 (x^64 itself falls off the
// low 64 bits).
static_assert(x_power_mod(16) == (POLYNOMIAL & 0xFFFF));
static_assert(x_power_mod(15) == 0x8000);
static_assert(BARRETT_MU >> 48 == 1);
static_assert(carryless_low(BARRETT_MU, POLYNOMIAL) >> 16 == 0);
static_assert(carryless_low(BARRETT_MU, POLYNOMIAL) == X64_MOD_P);

}  // namespace crc_fold
