#pragma once
// Conversions between the time-stamp encodings found in archives and file systems:
// MS-DOS date/time, Unix seconds, FILETIME and the local TDateTime the user sees.
// Every local/UTC conversion uses the zone's rules (TZ, read again on every call) for the
// instant converted, daylight saving time included, as localtime and mktime do and as every
// extractor does: a summer date gets the summer offset whatever the date of the present moment.

#include <cstdint>
#include <optional>

#include "core/calendar.h"
#include "core/result.h"

namespace velmor {

enum class TimeError {
  InvalidDosDateTime,  // fields that form no date and time (month 0, 30 February, 24:00...)
  FileTimeOutOfRange,  // a FILETIME at or above 2^63, before 1601, or after the year 9999
};

// MS-DOS date/time: date in the high 16 bits, time in the low 16, seconds halved.
// Years outside 1980-2107 wrap; there is no range test.
std::uint32_t DateTimeToDosDateTime(TDateTime t);
Result<TDateTime, TimeError> DosDateTimeToDateTime(std::uint32_t dosDateTime);
// The calendar fields of an MS-DOS date/time; nullopt when they form no date and time.
std::optional<CalendarFields> DosDateTimeFields(std::uint32_t dosDateTime);

// Milliseconds are kept. A local time the clocks skip when they go forward denotes the
// instant it would be with the offset in force before the change (New York's 02:30 on the
// spring day is 02:30 EST, shown again as 03:30 EDT); one that occurs twice when they go back
// denotes the earlier of its two instants. A zone that cannot be read counts as UTC.
TDateTime LocalToUTC(TDateTime local);
TDateTime UTCToLocal(TDateTime utc);

// No zone conversion: callers pair these with LocalToUTC and UTCToLocal.
TDateTime UnixSecondsToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnixSeconds(TDateTime t);  // nearest second, halves to even

// FILETIME: 100 ns intervals since 1601-01-01 UTC. The input is a local time between 1601
// and 30827, converted as LocalToUTC does; the milliseconds are kept.
std::uint64_t DateTimeToFileTimeUTC(TDateTime local);
// The local time of the instant, milliseconds kept; 0 for a zero FILETIME without consulting
// the zone.
Result<TDateTime, TimeError> FileTimeToLocalDateTime(std::uint64_t fileTime);

}  // namespace velmor
