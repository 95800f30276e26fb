#pragma once
// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final inversion), as LZH
// headers and data use it. The caller holds the running value and starts it at 0.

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

extern const std::array<std::uint16_t, 256> kCRC16Table;

void CRC16Update(std::span<const std::uint8_t> bytes, std::uint16_t& crc);

}  // namespace velmor
