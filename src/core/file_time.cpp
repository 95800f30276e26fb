/*
 * Converts between local TDateTime values and UTC file times in 100-nanosecond ticks, by way of
 * whole milliseconds, where the zone offset is applied.
 */
#include "core/time_stamps.h"
#include "core/zone_offset.h"

namespace velmor {

namespace {
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kFileTimeEpochMilliseconds = kFileTimeEpochDay * kMillisecondsPerDay;
}  // namespace

std::uint64_t DateTimeToFileTimeUTC(TDateTime local) {
  const std::int64_t utc = LocalToUtcMilliseconds(DateTimeToMilliseconds(local));
  // A time before the file-time epoch goes negative and wraps to a value that
  // FileTimeToLocalDateTime refuses.
  return static_cast<std::uint64_t>((utc - kFileTimeEpochMilliseconds) * kTicksPerMillisecond);
}

Result<TDateTime, TimeError> FileTimeToLocalDateTime(std::uint64_t fileTime) {
  if (fileTime == 0) return 0.0;
  if (fileTime >= (std::uint64_t{1} << 63)) return Failure{TimeError::FileTimeOutOfRange};
  // Below one millisecond is dropped.
  const std::int64_t utc = static_cast<std::int64_t>(fileTime) / kTicksPerMillisecond + kFileTimeEpochMilliseconds;
  const std::int64_t local = UtcToLocalMilliseconds(utc);
  // The zone can move an early time before the epoch: one hour after it, five hours behind UTC, is
  // four hours too early. Refusing that keeps the division below rounding down.
  if (local < kFileTimeEpochMilliseconds) return Failure{TimeError::FileTimeOutOfRange};

  const std::int64_t day = (local - kFileTimeEpochMilliseconds) / kMillisecondsPerDay + kFileTimeEpochDay;
  std::int64_t year = 0;
  int month = 0, dayOfMonth = 0;
  CivilFromDays(day - static_cast<std::int64_t>(kUnixEpochDay), year, month, dayOfMonth);
  if (year > 9999) return Failure{TimeError::FileTimeOutOfRange};
  return MillisecondsToDateTime(local);
}

}  // namespace velmor
