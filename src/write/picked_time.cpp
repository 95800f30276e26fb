#include "write/picked_time.h"

#include <algorithm>

#include "core/time_stamps.h"

namespace velmor {

namespace {

constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kFileTimeEpochMilliseconds = kFileTimeEpochDay * kMillisecondsPerDay;

// The remainder with the sign of the divisor: whole seconds below a time before 1899 too.
std::int64_t Modulo(std::int64_t value, std::int64_t divisor) { return ((value % divisor) + divisor) % divisor; }

// Every encoding of the instant `utc` (a TDateTime on the UTC clock).
PickedTime FromUtc(TDateTime utc, DosZone dosZone) {
  PickedTime t;
  t.dosZone = dosZone;
  t.local = UTCToLocal(utc);
  t.dosWall = dosZone == DosZone::Utc ? utc : t.local;
  t.dos = DateTimeToDosDateTime(t.dosWall);
  t.unixSeconds = DateTimeToUnixSeconds(utc);
  // From the instant itself: going back from `local` would take a repeated hour's later
  // instant for its earlier one.
  t.fileTime =
      static_cast<std::uint64_t>((DateTimeToMilliseconds(utc) - kFileTimeEpochMilliseconds) * kTicksPerMillisecond);
  // The date of a pickable time always decodes; outside that range nothing is written.
  const auto dosShown = DosDateTimeToDateTime(t.dos);
  t.dosShown = dosShown ? *dosShown : 0;
  t.unixShown = UTCToLocal(UnixSecondsToDateTime(t.Unix32()));
  return t;
}

}  // namespace

bool IsPickableTime(TDateTime local) {
  const CalendarFields f = DecodeDateTime(local);
  return f.year >= 1980 && f.year <= 2107;
}

bool PickedTime::Pickable() const { return IsPickableTime(dosWall); }

PickedTime MakePickedTime(TDateTime picked, DosZone dosZone) {
  // The whole second the user was shown: a fraction (the archive file's own time carries
  // one) rounded up would store a time never seen, and only in the fields that keep it.
  const std::int64_t milliseconds = DateTimeToMilliseconds(picked);
  const TDateTime whole = MillisecondsToDateTime(milliseconds - Modulo(milliseconds, 1000));
  // A time the clocks skipped becomes the local time of the instant it denotes, so that the
  // DOS fields (local wall time) name the same instant as the UTC fields.
  return FromUtc(LocalToUTC(whole), dosZone);
}

PickedTime MakePickedTimeAt(std::int64_t unixSeconds, DosZone dosZone) {
  // Held between 1900 and about 2514, far outside the pickable years on either side, so that
  // no encoding of it overflows; the range check comes later.
  constexpr std::int64_t kUnixEpochMilliseconds = static_cast<std::int64_t>(kUnixEpochDay) * kMillisecondsPerDay;
  constexpr std::int64_t kEarliest = -(kUnixEpochMilliseconds / 1000) + 2 * 86'400;
  constexpr std::int64_t kLatest = std::int64_t{1} << 34;
  const std::int64_t seconds = std::clamp(unixSeconds, kEarliest, kLatest);
  return FromUtc(MillisecondsToDateTime(seconds * 1000 + kUnixEpochMilliseconds), dosZone);
}

}  // namespace velmor
