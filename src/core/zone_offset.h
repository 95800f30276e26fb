#pragma once
// Local wall-clock time and UTC as whole milliseconds, converted with the zone's rules for
// the instant converted. The TDateTime and FILETIME conversions of time_stamps.h share these.

#include <cstdint>

namespace velmor {

// Both count milliseconds since 1899-12-30 00:00, UTC or on the local wall clock. TZ is read
// again on every call, so a changed zone is seen at once.
std::int64_t UtcToLocalMilliseconds(std::int64_t utc);
// A skipped local time counts with the offset in force before the change; a repeated one
// denotes its earlier instant (see LocalToUTC).
std::int64_t LocalToUtcMilliseconds(std::int64_t local);

}  // namespace velmor
