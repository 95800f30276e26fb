#pragma once
// Conversions between the time-stamp encodings found in archives and file systems:
// MS-DOS date/time, Unix seconds, FILETIME and the local TDateTime the user sees.
// Every local/UTC conversion uses the zone offset in force now, not at the converted date,
// so a value converted one way and back comes out unchanged.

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

// B in minutes, with UTC = local time + B, for the present moment; 0 when the zone
// cannot be read.
int CurrentBiasMinutes();
TDateTime LocalToUTC(TDateTime local);
TDateTime UTCToLocal(TDateTime utc);

// No zone conversion: callers pair these with LocalToUTC and UTCToLocal.
TDateTime UnixSecondsToDateTime(std::int64_t seconds);
std::int64_t DateTimeToUnixSeconds(TDateTime t);  // nearest second, halves to even

// FILETIME: 100 ns intervals since 1601-01-01 UTC. The input is a local time between 1601
// and 30827; the milliseconds are kept.
std::uint64_t DateTimeToFileTimeUTC(TDateTime local);
// 0 for a zero FILETIME without consulting the zone.
Result<TDateTime, TimeError> FileTimeToLocalDateTime(std::uint64_t fileTime);

}  // namespace velmor
