// The check values that archive headers carry: ARJ headers a CRC-32 (the polynomial of ZIP and
// ARJ, 0xEDB88320 reflected), LZH headers a CRC-16 (0xA001 reflected) or a byte sum.
#pragma once

#include <cstdint>
#include <string_view>

namespace standins {

uint32_t crc32(std::string_view bytes);
uint16_t crc16(std::string_view bytes);
// The sum of the bytes modulo 256, the check value of LZH level 0 and 1 headers.
uint8_t byte_sum(std::string_view bytes);

}  // namespace standins
