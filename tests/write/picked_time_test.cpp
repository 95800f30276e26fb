// The picked time in every encoding: an instant stays itself through a repeated hour, and
// DosZone::Utc puts UTC's wall clock into the DOS fields while the Unix and FILETIME values
// keep the instant.

#include "write/picked_time.h"

#include <gtest/gtest.h>

#include "core/time_stamps.h"
#include "support/test_support.h"

namespace velmor::test {
namespace {

constexpr std::uint64_t kFileTimeOfUnixEpoch = 116'444'736'000'000'000;

std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return DateTimeToDosDateTime(*EncodeDateTime(year, month, day, hour, minute, second));
}

TEST(PickedTime, InstantsKeepTheirOffsetAndUtcMovesOnlyTheDosFields) {
  struct Case {
    const char* zone;
    std::int64_t seconds;
    DosZone dosZone;
    std::uint32_t dos;
    const char* localShown;  // the DOS time as a listing shows it
  };
  const std::vector<Case> cases = {
      // 2021-11-07 05:30 and 06:30 UTC: 01:30 EDT, then 01:30 EST in New York.
      {"America/New_York", 1636263000, DosZone::Local, Dos(2021, 11, 7, 1, 30, 0), "2021/11/07 01:30:00"},
      {"America/New_York", 1636266600, DosZone::Local, Dos(2021, 11, 7, 1, 30, 0), "2021/11/07 01:30:00"},
      {"America/New_York", 1636266600, DosZone::Utc, Dos(2021, 11, 7, 6, 30, 0), "2021/11/07 06:30:00"},
      // An odd second: the DOS field keeps the even one below.
      {"Asia/Tokyo", 1272717297, DosZone::Local, Dos(2010, 5, 1, 21, 34, 56), "2010/05/01 21:34:56"},
      {"Asia/Tokyo", 1272717297, DosZone::Utc, Dos(2010, 5, 1, 12, 34, 56), "2010/05/01 12:34:56"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    ScopedTimeZone zone(c.zone);
    const PickedTime picked = MakePickedTimeAt(c.seconds, c.dosZone);
    EXPECT_EQ(picked.unixSeconds, c.seconds);
    EXPECT_EQ(picked.fileTime, kFileTimeOfUnixEpoch + static_cast<std::uint64_t>(c.seconds) * 10'000'000);
    EXPECT_EQ(picked.dos, c.dos);
    EXPECT_EQ(FormatDateTimeText(picked.dosShown), c.localShown);
    EXPECT_TRUE(picked.Pickable());
  }
}

TEST(PickedTime, TheRangeIsThatOfTheDosWallClock) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  // 1979-12-31 23:00 UTC is 1980-01-01 08:00 in Tokyo.
  EXPECT_TRUE(MakePickedTimeAt(315529200, DosZone::Local).Pickable());
  EXPECT_FALSE(MakePickedTimeAt(315529200, DosZone::Utc).Pickable());
  EXPECT_FALSE(MakePickedTimeAt(-1, DosZone::Utc).Pickable());
  // The far ends, encoded without overflow (the sanitizer build checks).
  for (const std::int64_t far : {INT64_MIN, std::int64_t{-1} << 40, std::int64_t{1} << 40, INT64_MAX}) {
    EXPECT_FALSE(MakePickedTimeAt(far, DosZone::Utc).Pickable()) << far;
    EXPECT_FALSE(MakePickedTimeAt(far, DosZone::Local).Pickable()) << far;
  }
  // A local time picked as before gives what it always gave.
  const TDateTime local = *EncodeDateTime(2010, 5, 1, 12, 34, 57);
  EXPECT_EQ(MakePickedTime(local).unixSeconds, 1272684897);
  EXPECT_EQ(MakePickedTime(local).dos, Dos(2010, 5, 1, 12, 34, 56));
  EXPECT_EQ(MakePickedTime(local, DosZone::Utc).dos, Dos(2010, 5, 1, 3, 34, 56));
}

TEST(PickedTime, AFractionOfASecondIsDroppedFromEveryField) {
  // A picked value can carry the fraction of the archive file's own time; what the user was
  // shown, and what every field must store, is the whole second.
  ScopedTimeZone tokyo("Asia/Tokyo");
  const TDateTime whole = *EncodeDateTime(2024, 3, 15, 13, 14, 15);
  for (const int milliseconds : {1, 500, 600, 999}) {
    SCOPED_TRACE(milliseconds);
    const TDateTime picked = *EncodeDateTime(2024, 3, 15, 13, 14, 15, milliseconds);
    for (const DosZone dosZone : {DosZone::Local, DosZone::Utc}) {
      EXPECT_EQ(MakePickedTime(picked, dosZone), MakePickedTime(whole, dosZone));
    }
    const PickedTime t = MakePickedTime(picked);
    EXPECT_EQ(FormatDateTimeText(t.local), "2024/03/15 13:14:15");
    EXPECT_EQ(FormatDateTimeText(t.unixShown), "2024/03/15 13:14:15");
    EXPECT_EQ(t.fileTime % 10'000'000, 0u);
    EXPECT_EQ(t.dos, Dos(2024, 3, 15, 13, 14, 14));
  }
}

}  // namespace
}  // namespace velmor::test
