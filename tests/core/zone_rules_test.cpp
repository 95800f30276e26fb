// Local time and UTC convert with the zone's rules for the date converted, as localtime and
// mktime do, whatever the date of the present moment: summer dates with the summer offset,
// winter dates with the winter one, in both directions and for FILETIME too.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <optional>
#include <string>

#include "core/time_stamps.h"
#include "support/test_support.h"

namespace velmor {
namespace {

using test::ScopedTimeZone;

TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) { return *EncodeDateTime(y, mo, d, h, mi, s, ms); }

// The text with milliseconds, so a failure shows what came out.
std::string Text(TDateTime t) {
  const int ms = DecodeDateTime(t).millisecond;
  return FormatDateTimeText(t) + (ms != 0 ? "." + std::to_string(ms) : "");
}

std::uint64_t FileTimeOf(TDateTime utc) {
  return static_cast<std::uint64_t>((DateTimeToMilliseconds(utc) - kFileTimeEpochDay * kMillisecondsPerDay) * 10'000);
}

struct ZoneCase {
  const char* zone;
  const char* what;
  TDateTime local;  // as picked
  TDateTime utc;    // the instant it denotes
  // What that instant shows: the picked time itself unless the clocks skipped it.
  std::optional<TDateTime> shown = std::nullopt;
  // For a time that occurs twice: the later instant, which shows the same local time.
  std::optional<TDateTime> laterUtc = std::nullopt;
};

const ZoneCase kCases[] = {
    {"Asia/Tokyo", "no daylight saving time", At(2010, 5, 1, 12, 34, 57), At(2010, 5, 1, 3, 34, 57)},
    {"America/New_York", "summer (EDT)", At(2023, 7, 1, 12, 0, 0), At(2023, 7, 1, 16, 0, 0)},
    {"America/New_York", "winter (EST), milliseconds kept", At(2023, 12, 15, 12, 0, 0, 250),
     At(2023, 12, 15, 17, 0, 0, 250)},
    {"America/New_York", "summer before 1970", At(1969, 7, 20, 22, 56, 15), At(1969, 7, 21, 2, 56, 15)},
    {"Europe/Berlin", "summer (CEST)", At(2023, 7, 1, 12, 0, 0), At(2023, 7, 1, 10, 0, 0)},
    {"Europe/Berlin", "winter (CET)", At(2023, 1, 15, 12, 0, 0), At(2023, 1, 15, 11, 0, 0)},
    // Around the spring change (02:00 EST becomes 03:00 EDT).
    {"America/New_York", "last millisecond before the spring gap", At(2023, 3, 12, 1, 59, 59, 999),
     At(2023, 3, 12, 6, 59, 59, 999)},
    {"America/New_York", "first time after the spring gap", At(2023, 3, 12, 3, 0, 0), At(2023, 3, 12, 7, 0, 0)},
    {"America/New_York", "in the spring gap: EST, shown as EDT", At(2023, 3, 12, 2, 30, 0), At(2023, 3, 12, 7, 30, 0),
     At(2023, 3, 12, 3, 30, 0)},
    {"America/New_York", "start of the spring gap", At(2023, 3, 12, 2, 0, 0), At(2023, 3, 12, 7, 0, 0),
     At(2023, 3, 12, 3, 0, 0)},
    {"Europe/Berlin", "in the spring gap: CET, shown as CEST", At(2023, 3, 26, 2, 30, 0), At(2023, 3, 26, 1, 30, 0),
     At(2023, 3, 26, 3, 30, 0)},
    {"Australia/Lord_Howe", "in a gap of half an hour", At(2023, 10, 1, 2, 15, 0), At(2023, 9, 30, 15, 45, 0),
     At(2023, 10, 1, 2, 45, 0)},
    // Around the autumn change (02:00 EDT becomes 01:00 EST): the earlier instant is taken.
    {"America/New_York", "last second before the autumn overlap", At(2023, 11, 5, 0, 59, 59),
     At(2023, 11, 5, 4, 59, 59)},
    {"America/New_York", "autumn overlap: the EDT instant", At(2023, 11, 5, 1, 30, 0), At(2023, 11, 5, 5, 30, 0),
     std::nullopt, At(2023, 11, 5, 6, 30, 0)},
    {"America/New_York", "start of the autumn overlap", At(2023, 11, 5, 1, 0, 0), At(2023, 11, 5, 5, 0, 0),
     std::nullopt, At(2023, 11, 5, 6, 0, 0)},
    {"America/New_York", "first time after the autumn overlap", At(2023, 11, 5, 2, 0, 0), At(2023, 11, 5, 7, 0, 0)},
    {"Europe/Berlin", "autumn overlap: the CEST instant", At(2023, 10, 29, 2, 30, 0), At(2023, 10, 29, 0, 30, 0),
     std::nullopt, At(2023, 10, 29, 1, 30, 0)},
    {"Europe/Berlin", "first time after the autumn overlap", At(2023, 10, 29, 3, 0, 0), At(2023, 10, 29, 2, 0, 0)},
    {"Australia/Lord_Howe", "overlap of half an hour", At(2023, 4, 2, 1, 45, 0), At(2023, 4, 1, 14, 45, 0),
     std::nullopt, At(2023, 4, 1, 15, 15, 0)},
};

TEST(ZoneRules, EachDateConvertsWithItsOwnOffset) {
  for (const ZoneCase& c : kCases) {
    SCOPED_TRACE(std::string(c.zone) + ": " + c.what);
    ScopedTimeZone zone(c.zone);
    const TDateTime shown = c.shown.value_or(c.local);

    EXPECT_EQ(Text(LocalToUTC(c.local)), Text(c.utc));
    EXPECT_EQ(Text(UTCToLocal(c.utc)), Text(shown));
    EXPECT_EQ(DateTimeToFileTimeUTC(c.local), FileTimeOf(c.utc));
    const auto fromFileTime = FileTimeToLocalDateTime(FileTimeOf(c.utc));
    ASSERT_TRUE(fromFileTime.ok());
    EXPECT_EQ(Text(*fromFileTime), Text(shown));
    if (c.laterUtc) {
      EXPECT_EQ(Text(UTCToLocal(*c.laterUtc)), Text(shown));
      const auto later = FileTimeToLocalDateTime(FileTimeOf(*c.laterUtc));
      ASSERT_TRUE(later.ok());
      EXPECT_EQ(Text(*later), Text(shown));
    }

    // What an instant shows denotes that instant again, bit for bit: a listing read back
    // and written again does not drift.
    EXPECT_EQ(UTCToLocal(LocalToUTC(shown)), shown);
    EXPECT_EQ(LocalToUTC(UTCToLocal(c.utc)), c.utc);
  }
}

// A Unix time read from a header shows the local time of its own date, as unzip and lhasa
// show it.
TEST(ZoneRules, UnixSecondsShowTheLocalTimeOfTheirDate) {
  ScopedTimeZone zone("America/New_York");
  EXPECT_EQ(FormatDateTimeText(UTCToLocal(UnixSecondsToDateTime(1688227200))), "2023/07/01 12:00:00");
  EXPECT_EQ(FormatDateTimeText(UTCToLocal(UnixSecondsToDateTime(1702659600))), "2023/12/15 12:00:00");
  EXPECT_EQ(DateTimeToUnixSeconds(LocalToUTC(At(2023, 7, 1, 12, 0, 0))), 1688227200);
  EXPECT_EQ(DateTimeToUnixSeconds(LocalToUTC(At(2023, 12, 15, 12, 0, 0))), 1702659600);
}

// A zone changed while the program runs is seen by the next conversion.
TEST(ZoneRules, ChangedZoneIsSeenAtOnce) {
  const TDateTime summer = At(2023, 7, 1, 12, 0, 0);
  {
    ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(Text(LocalToUTC(summer)), "2023/07/01 16:00:00");
  }
  ScopedTimeZone zone("Europe/Berlin");
  EXPECT_EQ(Text(LocalToUTC(summer)), "2023/07/01 10:00:00");
}

// TZ changed with setenv alone, as a program may change it: the next conversion follows it,
// to another zone and back, to empty (UTC) and to unset (the system's zone).
TEST(ZoneRules, TimeZoneVariableIsFollowedWithoutTzset) {
  ScopedTimeZone restore("UTC");  // puts the test's own TZ back at the end
  const TDateTime summer = At(2023, 7, 1, 12, 0, 0);
  struct Step {
    const char* zone;
    const char* utc;  // of the summer time
  };
  for (const Step& step : {Step{"America/New_York", "2023/07/01 16:00:00"}, Step{"Asia/Tokyo", "2023/07/01 03:00:00"},
                           Step{"America/New_York", "2023/07/01 16:00:00"}, Step{"", "2023/07/01 12:00:00"},
                           Step{"Australia/Lord_Howe", "2023/07/01 01:30:00"}}) {
    setenv("TZ", step.zone, 1);
    EXPECT_EQ(Text(LocalToUTC(summer)), step.utc) << step.zone;
    EXPECT_EQ(Text(UTCToLocal(LocalToUTC(summer))), "2023/07/01 12:00:00") << step.zone;
  }
  unsetenv("TZ");
  const TDateTime seen = LocalToUTC(summer);
  tzset();  // what the C library reads for an unset TZ on its own
  EXPECT_EQ(Text(seen), Text(LocalToUTC(summer)));
}

}  // namespace
}  // namespace velmor
