#pragma once
// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final inversion), as LZH
// headers and data use it. The caller holds the running value and starts it at 0.

#include <array>
#include <cstdint>
#include <span>

namespace velmor {

extern const std::array<std::uint16_t, 256> kCRC16Table;

void CRC16Update(std::span<const std::uint8_t> bytes, std::uint16_t& crc);

}  // namespace velmor
