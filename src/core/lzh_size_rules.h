#pragma once
// The size rules of LZH headers, in one table for the reader, the scanner's chain machinery and
// the writer alike: what a header or extended header must hold to be one. Each rule asks for
// every byte the writer stores into, so that a header the scanner lists is one the writer can
// change.

#include <cstddef>
#include <cstdint>

namespace velmor {

// The smallest size of an extended header of `type` (type byte, data, next-size field), at
// levels 1 and 2 alike; a shorter one makes the header fail.
std::size_t LzhExtendedMinimumSize(std::uint8_t type);

// The smallest base header of levels 0 and 1 (H + 2) with a name of `nameLength` bytes: level 1
// also holds the data CRC, the OS id and the first extended-header size after the name.
std::size_t LzhBaseMinimumSize(int level, std::size_t nameLength);

}  // namespace velmor
