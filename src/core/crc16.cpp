/*
 * Folds each byte into the caller's running CRC, which empty input leaves unchanged.
 */
#include "core/crc16.h"

namespace velmor {

void CRC16Update(std::span<const std::uint8_t> bytes, std::uint16_t& crc) {
  std::uint16_t value = crc;
  for (const std::uint8_t b : bytes) value = CRC16Step(value, b);
  crc = value;
}

}  // namespace velmor
