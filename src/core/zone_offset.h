#pragma once
// Local wall-clock time and UTC as whole milliseconds, converted with the zone's rules for
// the instant converted. The TDateTime and FILETIME conversions of time_stamps.h share these.

#include <cstdint>

namespace velmor {

// Both count milliseconds since 1899-12-30 00:00, UTC or on the local wall clock. TZ is read
// on every call, so a zone set in the process is seen at once; the zone file it names (or
// /etc/localtime when it is unset) is read when that value changes only, so a zone file
// changed on disk while the program runs is seen at its next start. Code that calls tzset
// for another TZ and then restores the old value must call tzset again (ScopedTimeZone does).
std::int64_t UtcToLocalMilliseconds(std::int64_t utc);
// A skipped local time counts with the offset in force before the change; a repeated one
// denotes its earlier instant (see LocalToUTC).
std::int64_t LocalToUtcMilliseconds(std::int64_t local);

}  // namespace velmor
