#include "core/lzh_size_rules.h"

#include "core/lzh_layout.h"

namespace velmor {

namespace {

struct ExtendedSizeRule {
  std::uint8_t type;
  std::size_t minimumSize;
};

// Every other type needs only its frame: its data is not read, nor written.
constexpr ExtendedSizeRule kExtendedSizeRules[] = {
    {kLzhExtendedCrc, kLzhCrcMinimumSize},                  // the CRC is checked and rewritten
    {kLzhExtendedWindowsTime, kLzhWindowsTimesMinimumSize},  // all three FILETIMEs are written
    {kLzhExtendedUnixTime, kLzhUnixTimeMinimumSize},         // the Unix time is written
};

}  // namespace

std::size_t LzhExtendedMinimumSize(std::uint8_t type) {
  for (const ExtendedSizeRule& rule : kExtendedSizeRules) {
    if (rule.type == type) return rule.minimumSize;
  }
  return kLzhExtendedMinimumSize;
}

std::size_t LzhBaseMinimumSize(int level, std::size_t nameLength) {
  return kLzhNameOffset + nameLength + (level == 1 ? kLzhLevel1BytesAfterName : 0);
}

}  // namespace velmor
