#pragma once
// The size rules of LZH headers, in one table for the reader, the scanner's chain machinery and
// the writer alike: what a header or extended header must hold to be one. Each rule asks for
// every byte the writer stores into, so that a header the scanner lists is one the writer can
// change. Inline: the scanner asks for every candidate and every extended header it walks.

#include <cstddef>
#include <cstdint>

#include "core/lzh_layout.h"

namespace velmor {

struct LzhExtendedSizeRule {
  std::uint8_t type;
  std::size_t minimumSize;  // type byte, data and next-size field
};

// Every other type needs only its frame (kLzhExtendedMinimumSize): its data is not read, nor written.
inline constexpr LzhExtendedSizeRule kLzhExtendedSizeRules[] = {
    {kLzhExtendedCrc, kLzhCrcMinimumSize},                  // the CRC is checked and rewritten
    {kLzhExtendedWindowsTime, kLzhWindowsTimesMinimumSize},  // all three FILETIMEs are written
    {kLzhExtendedUnixTime, kLzhUnixTimeMinimumSize},         // the Unix time is written
};

// The smallest size of an extended header of `type`, at levels 1 and 2 alike; a shorter one
// makes the header fail.
inline std::size_t LzhExtendedMinimumSize(std::uint8_t type) {
  for (const LzhExtendedSizeRule& rule : kLzhExtendedSizeRules) {
    if (rule.type == type) return rule.minimumSize;
  }
  return kLzhExtendedMinimumSize;
}

// The smallest base header of levels 0 and 1 (H + 2) with a name of `nameLength` bytes: level 1
// also holds the data CRC, the OS id and the first extended-header size after the name.
inline std::size_t LzhBaseMinimumSize(int level, std::size_t nameLength) {
  return kLzhNameOffset + nameLength + (level == 1 ? kLzhLevel1BytesAfterName : 0);
}

}  // namespace velmor
