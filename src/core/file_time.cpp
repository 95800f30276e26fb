#include "core/time_stamps.h"

namespace velmor {

namespace {
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerMinute = 600'000'000;
}  // namespace

std::uint64_t DateTimeToFileTimeUTC(TDateTime local) {
  const std::int64_t ms = DateTimeToMilliseconds(local);
  const std::int64_t msSince1601 = ms - kFileTimeEpochDay * kMillisecondsPerDay;
  const std::int64_t localTicks = msSince1601 * kTicksPerMillisecond;
  return static_cast<std::uint64_t>(localTicks + CurrentBiasMinutes() * kTicksPerMinute);
}

Result<TDateTime, TimeError> FileTimeToLocalDateTime(std::uint64_t fileTime) {
  if (fileTime == 0) return 0.0;
  if (fileTime >= (std::uint64_t{1} << 63)) return Failure{TimeError::FileTimeOutOfRange};
  const std::int64_t localTicks =
      static_cast<std::int64_t>(fileTime) - std::int64_t{CurrentBiasMinutes()} * kTicksPerMinute;
  if (localTicks < 0) return Failure{TimeError::FileTimeOutOfRange};

  const std::int64_t ms = localTicks / kTicksPerMillisecond;
  const std::int64_t daysSince1601 = ms / kMillisecondsPerDay;
  const std::int64_t msOfDay = ms % kMillisecondsPerDay;
  const std::int64_t day = daysSince1601 + kFileTimeEpochDay;

  std::int64_t year = 0;
  int month = 0, dayOfMonth = 0;
  CivilFromDays(day - static_cast<std::int64_t>(kUnixEpochDay), year, month, dayOfMonth);
  if (year > 9999) return Failure{TimeError::FileTimeOutOfRange};
  return static_cast<double>(day) + static_cast<double>(msOfDay) / kMillisecondsPerDay;
}

}  // namespace velmor
