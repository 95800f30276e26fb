#include "scan/crafted_lzh/crc16_shift.h"

#include <array>
#include <bit>

#include "core/crc16.h"

namespace velmor {

namespace {

// 32767 zero bytes leave every register as it was: x^8 has that order modulo the polynomial
// (x + 1)(x^15 + x + 1), whose second factor is primitive. Only a count modulo it matters.
constexpr std::uint64_t kZeroBytesCycle = 32767;

// Level k moves the register across 2^k zero bytes; each level is a pair of byte tables, for
// the register's low and its high byte, whose entries xor together.
constexpr int kLevels = 15;
using Level = std::array<std::array<std::uint16_t, 256>, 2>;

constexpr std::uint16_t Apply(const Level& level, std::uint16_t crc) {
  return static_cast<std::uint16_t>(level[0][crc & 0xFF] ^ level[1][crc >> 8]);
}

constexpr std::array<Level, kLevels> MakeLevels() {
  std::array<Level, kLevels> levels{};
  for (unsigned b = 0; b < 256; ++b) {
    levels[0][0][b] = CRC16Step(static_cast<std::uint16_t>(b), 0);
    levels[0][1][b] = CRC16Step(static_cast<std::uint16_t>(b << 8), 0);
  }
  for (int k = 1; k < kLevels; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      levels[k][0][b] = Apply(levels[k - 1], Apply(levels[k - 1], static_cast<std::uint16_t>(b)));
      levels[k][1][b] = Apply(levels[k - 1], Apply(levels[k - 1], static_cast<std::uint16_t>(b << 8)));
    }
  }
  return levels;
}

constexpr std::array<Level, kLevels> kLevelTables = MakeLevels();

}  // namespace

std::uint16_t CRC16AfterZeros(std::uint16_t crc, std::uint64_t count) {
  if (crc == 0) return 0;
  // One table step per bit set in the count.
  for (auto rest = static_cast<std::uint32_t>(count % kZeroBytesCycle); rest != 0; rest &= rest - 1) {
    crc = Apply(kLevelTables[static_cast<std::size_t>(std::countr_zero(rest))], crc);
  }
  return crc;
}

}  // namespace velmor
