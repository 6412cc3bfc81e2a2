// The file digest. The file is read in pieces of scratch_buffer, so every byte of a file of any
// length is covered with the same fixed memory; the length term keeps the old 15-bit layout.
#include "index/file_digest.h"

#include "shared/scratch_buffer.h"
#include "index/crc16.h"
#include "index/digest_settings.h"
#include "platform/interrupts.h"

namespace {

DigestText digest_text;

// Adds length bytes of the stream to the sum; false when fewer arrive.
bool add_stream(platform::Stream* stream, long long length, DigestSum& sum) {
  char* piece = scratch_buffer.data();
  const size_t piece_size = scratch_buffer.size();
  bool complete = true;
  while (length > 0) {
    size_t wanted = length < static_cast<long long>(piece_size) ? static_cast<size_t>(length)
                                                                : piece_size;
    size_t arrived = platform::read_bytes(stream, piece, wanted);
    // A large member takes a while; an interrupt need not wait for its end.
    platform::interrupt_point();
    if (arrived != wanted) {
      complete = false;
      break;
    }
    digest_add(sum, piece, arrived);
    length -= static_cast<long long>(arrived);
  }
  // The file's bytes may have overwritten the terminator that the buffer keeps.
  scratch_buffer.clear();
  return complete;
}

// Bits 31 to 16: the CRC; bits 15 to 1: bits 14 to 0 of the length; bit 0: bit 0 of the CRC.
uint32_t digest_value(uint16_t crc, uint16_t length) {
  uint16_t low = static_cast<uint16_t>(length * 2u + (crc & 1u));
  return (static_cast<uint32_t>(crc) << 16) | low;
}

// Eight upper-case hexadecimal digits, most significant first, with leading zeros.
void format_value(uint32_t value, DigestText& text) {
  static const char HEX_DIGITS[] = "0123456789ABCDEF";
  for (int i = DIGEST_LENGTH - 1; i >= 0; --i) {
    text[i] = HEX_DIGITS[value & 0xFu];
    value >>= 4;
  }
  text[DIGEST_LENGTH] = '\0';
}

}  // namespace

const char* file_digest(platform::Stream* stream) {
  long long length = platform::file_length(stream);
  if (length < 0) return nullptr;
  DigestSum sum = digest_begin();
  if (!add_stream(stream, length, sum)) return nullptr;
  return digest_end(sum);
}

DigestSum digest_begin() {
  crc_set_start(digest_settings().digest_crc_start);
  return DigestSum{crc_begin(), 0};
}

void digest_add(DigestSum& sum, const void* bytes, size_t count) {
  sum.crc = crc16_update(sum.crc, bytes, count);
  sum.length += static_cast<long long>(count);
}

const char* digest_end(const DigestSum& sum) {
  uint16_t crc = crc_finish(sum.crc);
  format_value(digest_value(crc, static_cast<uint16_t>(sum.length & 0xFFFF)), digest_text);
  scramble_digest(digest_text);
  return digest_text;
}

void scramble_digest(char* text) {
  char formatted[DIGEST_LENGTH];
  for (int i = 0; i < DIGEST_LENGTH; ++i) formatted[i] = text[i];
  const uint8_t* permutation = digest_settings().digest_permutation;
  for (int i = 0; i < DIGEST_LENGTH; ++i) text[i] = formatted[permutation[i] & 7u];
}
