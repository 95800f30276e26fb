#pragma once
// The one picked time in every encoding the headers hold, computed once per command.

#include <cstdint>

#include "core/calendar.h"

namespace velmor {

// The largest value of an unsigned 32-bit Unix field: 2106-02-07 06:28:15 UTC.
inline constexpr std::int64_t kUnixFieldMax = 0xFFFF'FFFF;

struct PickedTime {
  // The picked local time; one the clocks skipped becomes the local time of its instant.
  TDateTime local = 0;
  std::uint32_t dos = 0;         // DOS date/time: seconds dropped to even
  std::int64_t unixSeconds = 0;  // UTC, nearest second, not yet cut to 32 bits
  std::uint64_t fileTime = 0;    // UTC FILETIME, milliseconds kept
  // What an entry then shows, local: the DOS value decoded (seconds even), and the 32-bit Unix
  // value back in local time (the nearest second). Worked out once, not per entry.
  TDateTime dosShown = 0;
  TDateTime unixShown = 0;

  bool FitsUnixField() const { return unixSeconds >= 0 && unixSeconds <= kUnixFieldMax; }
  std::uint32_t Unix32() const { return static_cast<std::uint32_t>(unixSeconds); }
};

// Local times a DOS date can hold: 1980-01-01 00:00:00 up to 2107-12-31 23:59:59.
bool IsPickableTime(TDateTime local);

// Converts with the zone's offset at the picked date. A local time the clocks skip in spring
// is taken with the offset before the change and becomes the later local time of that instant
// (New York's 02:30 becomes 03:30 EDT); a repeated one is its earlier instant.
PickedTime MakePickedTime(TDateTime picked);

}  // namespace velmor
