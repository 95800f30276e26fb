#pragma once
// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final inversion), as LZH
// headers and data use it. The caller holds the running value and starts it at 0. The byte
// step is defined here once; the scanner's shortcuts (moving a register across zero bytes,
// eight bytes at a time) are built from it.

#include <array>
#include <cstdint>
#include <span>

namespace velmor {

// The table of the register after one byte: entry b for a register whose low byte is b.
constexpr std::array<std::uint16_t, 256> MakeCRC16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
    table[i] = static_cast<std::uint16_t>(value);
  }
  return table;
}

inline constexpr std::array<std::uint16_t, 256> kCRC16Table = MakeCRC16Table();
static_assert(kCRC16Table[0] == 0x0000 && kCRC16Table[1] == 0xC0C1 && kCRC16Table[2] == 0xC181 &&
              kCRC16Table[3] == 0x0140 && kCRC16Table[255] == 0x4040);

// The register after one more byte.
constexpr std::uint16_t CRC16Step(std::uint16_t crc, std::uint8_t byte) {
  return static_cast<std::uint16_t>(kCRC16Table[(crc ^ byte) & 0xFF] ^ (crc >> 8));
}

void CRC16Update(std::span<const std::uint8_t> bytes, std::uint16_t& crc);

}  // namespace velmor
