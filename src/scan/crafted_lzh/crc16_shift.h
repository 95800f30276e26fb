#pragma once
// Moving a CRC-16/ARC register across bytes without reading them. The register is linear
// over GF(2) in what it has read (initial value 0, no final inversion), so feeding it n zero
// bytes is a fixed 16 x 16 bit matrix, and the CRC of bytes A then B is the CRC of A moved
// across |B| zero bytes, xor the CRC of B. With the register after every prefix of a file,
// the CRC of any range follows in a few table look-ups instead of a pass over the range.

#include <cstdint>

namespace velmor {

// The register `crc` after `count` more zero bytes.
std::uint16_t CRC16AfterZeros(std::uint16_t crc, std::uint64_t count);

// The CRC-16 of the bytes in [from, to) of a file, from the registers after the bytes before
// `from` and before `to`, started alike anywhere before `from`.
inline std::uint16_t CRC16OfRange(std::uint16_t registerAtFrom, std::uint16_t registerAtTo, std::uint64_t length) {
  return static_cast<std::uint16_t>(registerAtTo ^ CRC16AfterZeros(registerAtFrom, length));
}

}  // namespace velmor
