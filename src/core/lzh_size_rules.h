#pragma once
// The size rules of LZH headers, in one table for the reader, the scanner's chain machinery and
// the writer alike: what a header or extended header must hold to be one. Each rule asks for
// every byte the writer stores into, so that a header the scanner lists is one the writer can
// change. Inline: the scanner asks for every candidate and every extended header it walks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/byte_order.h"
#include "core/lzh_layout.h"

namespace velmor {

struct LzhExtendedSizeRule {
  std::uint8_t type;
  std::size_t minimumSize;  // type byte, data and next-size field
};

// Every other type needs only its frame (kLzhExtendedMinimumSize): its data is not read, nor written.
inline constexpr LzhExtendedSizeRule kLzhExtendedSizeRules[] = {
    {kLzhExtendedCrc, kLzhCrcMinimumSize},                   // the CRC is checked and rewritten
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

// An extended header as the chain rules see it: whether the chain ends before it, fails at it
// or goes on through it, and what the reader takes from it.
struct LzhChainStep {
  enum class Kind : std::uint8_t { End, TooShort, Link };
  Kind kind = Kind::End;
  std::uint8_t type = 0;
  bool emptyName = false;  // a name or directory header with no data, or data that starts with a zero byte
};

// The rules for the extended header whose size field (the two bytes before it) reads `size`, at
// levels 1 and 2 alike: 0 ends the chain, a header shorter than its type needs fails it.
// `firstTwo()` gives its type byte and first data byte; it is called only when the header has
// them (size 3 or more), so that a caller reads no byte outside the header. Every walk of a
// chain, the reader's and the scanner's shortcuts, steps through this one function.
template <class FirstTwoBytes>
inline LzhChainStep StepLzhChain(std::uint16_t size, FirstTwoBytes firstTwo) {
  using Kind = LzhChainStep::Kind;
  if (size == 0) return {Kind::End};
  if (size < kLzhExtendedMinimumSize) return {Kind::TooShort};
  const std::array<std::uint8_t, 2> two = firstTwo();
  if (size < LzhExtendedMinimumSize(two[0])) return {Kind::TooShort, two[0]};
  const bool named = two[0] == kLzhExtendedName || two[0] == kLzhExtendedDirectory;
  return {Kind::Link, two[0], named && (size == kLzhExtendedMinimumSize || two[1] == 0)};
}

// The smallest base header of levels 0 and 1 (H + 2) with a name of `nameLength` bytes: level 1
// also holds the data CRC, the OS id and the first extended-header size after the name.
inline std::size_t LzhBaseMinimumSize(int level, std::size_t nameLength) {
  return kLzhNameOffset + nameLength + (level == 1 ? kLzhLevel1BytesAfterName : 0);
}

// The bytes a level-2 header spans, from its first 26 bytes, as lhasa reads it: T, and two
// more when the OS id says OS-9/68k (whose T leaves them out). Its chain lies within them, its
// CRC covers them all, and its data follow them.
inline std::size_t LzhLevel2HeaderSize(std::span<const std::uint8_t, kLzhLevel2BaseSize> image) {
  const std::size_t t = le::Load16(image.data() + kLzhSizeOffset);
  return t + (image[kLzhLevel2OsIdOffset] == kLzhOsIdOs9_68k ? kLzhOs9_68kUncountedBytes : 0);
}

// Whether a level-2 header's CRC holds: `stored` is the field of its last 0x00 extended header,
// `computed` the CRC over all its bytes (padding after the chain too) with the fields of its
// 0x00 headers as zeros. A header without a 0x00 one has no CRC to hold, as lhasa has it
// (Atari LHarc and OS-9/68k LHa write none).
inline bool LzhLevel2CrcHolds(std::optional<std::uint16_t> stored, std::uint16_t computed) {
  return !stored || *stored == computed;
}

}  // namespace velmor
