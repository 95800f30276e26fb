#pragma once
// The one picked time in every encoding the headers hold, computed once per command.

#include <cstdint>

#include "core/calendar.h"

namespace velmor {

// The largest value of an unsigned 32-bit Unix field: 2106-02-07 06:28:15 UTC.
inline constexpr std::int64_t kUnixFieldMax = 0xFFFF'FFFF;

// Whose wall clock the MS-DOS fields (ZIP, LZH levels 0 and 1) hold: the local zone's, as
// every archiver writes them, or UTC's, so that the same instant gives the same bytes
// wherever the archive is changed. The Unix and FILETIME fields hold the instant either way.
enum class DosZone { Local, Utc };

struct PickedTime {
  // The local time of the picked instant; one the clocks skipped becomes the local time of
  // its instant.
  TDateTime local = 0;
  // The wall-clock time the DOS fields take: `local`, or the instant's UTC time.
  TDateTime dosWall = 0;
  std::uint32_t dos = 0;         // DOS date/time of dosWall: seconds dropped to even
  std::int64_t unixSeconds = 0;  // UTC, nearest second, not yet cut to 32 bits
  std::uint64_t fileTime = 0;    // UTC FILETIME, milliseconds kept
  // What an entry then shows: the DOS value decoded (seconds even; UTC's wall clock with
  // DosZone::Utc), and the 32-bit Unix value back in local time (the nearest second). Worked
  // out once, not per entry.
  TDateTime dosShown = 0;
  TDateTime unixShown = 0;
  DosZone dosZone = DosZone::Local;

  bool FitsUnixField() const { return unixSeconds >= 0 && unixSeconds <= kUnixFieldMax; }
  std::uint32_t Unix32() const { return static_cast<std::uint32_t>(unixSeconds); }
  // Whether the DOS fields can hold it (see IsPickableTime).
  bool Pickable() const;

  bool operator==(const PickedTime&) const = default;
};

// Local times a DOS date can hold: 1980-01-01 00:00:00 up to 2107-12-31 23:59:59.
bool IsPickableTime(TDateTime local);

// Takes the whole second of `picked` (a fraction is dropped, never rounded up) and converts
// it with the zone's offset at the picked date. A local time the clocks skip in spring
// is taken with the offset before the change and becomes the later local time of that instant
// (New York's 02:30 becomes 03:30 EDT); a repeated one is its earlier instant.
PickedTime MakePickedTime(TDateTime picked, DosZone dosZone = DosZone::Local);

// An instant given as seconds since 1970-01-01 00:00:00 UTC (what `date +%s` prints). Taken
// as it is, never through a local time: the later of a repeated hour's instants stays itself.
PickedTime MakePickedTimeAt(std::int64_t unixSeconds, DosZone dosZone = DosZone::Local);

}  // namespace velmor
