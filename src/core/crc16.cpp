#include "core/crc16.h"

namespace velmor {

constexpr std::array<std::uint16_t, 256> kTable = MakeCRC16Table();
static_assert(kTable[0] == 0x0000 && kTable[1] == 0xC0C1 && kTable[2] == 0xC181 &&
              kTable[3] == 0x0140 && kTable[255] == 0x4040);

const std::array<std::uint16_t, 256> kCRC16Table = kTable;

void CRC16Update(std::span<const std::uint8_t> bytes, std::uint16_t& crc) {
  std::uint16_t value = crc;
  for (const std::uint8_t b : bytes) value = kTable[(value ^ b) & 0xFF] ^ (value >> 8);
  crc = value;
}

}  // namespace velmor
