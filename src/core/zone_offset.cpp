#include "core/zone_offset.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>

#include "core/calendar.h"
#include "core/time_stamps.h"

namespace velmor {

namespace {

constexpr std::int64_t kMillisecondsPerSecond = 1000;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kUnixEpochSecond = static_cast<std::int64_t>(kUnixEpochDay) * kSecondsPerDay;

std::int64_t FloorSeconds(std::int64_t milliseconds) {
  const std::int64_t seconds = milliseconds / kMillisecondsPerSecond;
  return milliseconds % kMillisecondsPerSecond < 0 ? seconds - 1 : seconds;
}

// Seconds east of UTC in force at the instant (seconds since 1899-12-30 UTC); 0 when the C
// library cannot convert it.
std::int64_t OffsetAt(std::int64_t instant) {
  const auto t = static_cast<std::time_t>(instant - kUnixEpochSecond);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

// The instant a local wall-clock second denotes. The offsets in force a day before and a day
// after are the candidates: every change near the local time lies between the two. A
// candidate holds when its instant has that offset. Not left to mktime, whose choice for a
// repeated time is unspecified.
std::int64_t LocalToUtcSecond(std::int64_t local) {
  const std::int64_t before = OffsetAt(local - kSecondsPerDay);
  const std::int64_t after = OffsetAt(local + kSecondsPerDay);
  const std::int64_t larger = std::max(before, after);
  const std::int64_t smaller = std::min(before, after);
  // The larger offset gives the earlier instant: the one taken when both hold (autumn).
  const std::int64_t atEarlier = OffsetAt(local - larger);
  if (atEarlier == larger) return local - larger;
  if (smaller != larger && OffsetAt(local - smaller) == smaller) return local - smaller;
  // Skipped (spring): the earlier candidate lies before the change, so it has the offset in
  // force before it.
  return local - atEarlier;
}

// Calls tzset when TZ differs from the value it was last called with, so that a zone set in
// the process is seen at once. Not on every call: with TZ unset, glibc's tzset looks at the
// zone file each time, which made a listing twice as slow as with TZ set.
void FollowTimeZoneVariable() {
  static std::mutex mutex;
  static bool called = false;
  static std::optional<std::string> lastSeen;  // nullopt: TZ unset
  const std::lock_guard lock(mutex);
  const char* now = std::getenv("TZ");
  const bool unchanged = called && (now == nullptr ? !lastSeen : lastSeen && *lastSeen == now);
  if (unchanged) return;
  // Held across tzset: no other thread converts with the rules of the old value meanwhile.
  tzset();
  called = true;
  lastSeen = now == nullptr ? std::nullopt : std::optional<std::string>(now);
}

}  // namespace

std::int64_t UtcToLocalMilliseconds(std::int64_t utc) {
  FollowTimeZoneVariable();
  return utc + OffsetAt(FloorSeconds(utc)) * kMillisecondsPerSecond;
}

std::int64_t LocalToUtcMilliseconds(std::int64_t local) {
  FollowTimeZoneVariable();
  // Offsets are whole seconds: the milliseconds ride along.
  const std::int64_t second = FloorSeconds(local);
  return local + (LocalToUtcSecond(second) - second) * kMillisecondsPerSecond;
}

TDateTime LocalToUTC(TDateTime local) {
  return MillisecondsToDateTime(LocalToUtcMilliseconds(DateTimeToMilliseconds(local)));
}

TDateTime UTCToLocal(TDateTime utc) {
  return MillisecondsToDateTime(UtcToLocalMilliseconds(DateTimeToMilliseconds(utc)));
}

}  // namespace velmor
