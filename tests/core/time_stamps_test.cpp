/*
 * Checks conversions between TDateTime, a double counting days, and DOS date-times, Unix seconds
 * and FILETIME ticks. The DOS tests pack and unpack bit fields and need no time zone. The tests
 * that go through local time first set a zone with ScopedTimeZone, since their expected values
 * depend on it. Expected results are fixed numbers or little-endian bytes, so an error that
 * cancels out in a round trip still shows.
 */
#include "core/time_stamps.h"

#include <gtest/gtest.h>

#include "core/byte_order.h"
#include "support/test_support.h"

namespace velmor {
namespace {

using test::ScopedTimeZone;

// The result is dereferenced unchecked, so the arguments must form a real date and time.
TDateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0) { return *EncodeDateTime(y, mo, d, h, mi, s, ms); }

// The decoded time is kept apart from the input because the DOS form loses detail: it counts
// seconds in twos, has no milliseconds and holds the year in seven bits.
struct DosCase {
  const char* what;
  TDateTime time;
  std::uint32_t dos;
  TDateTime decoded;
};

TEST(DosDateTime, EncodesAndDecodes) {
  // In 0x46CF645C the date half 0x46CF holds year 35 (1980 + 35 = 2015), month 6 and day 15; the
  // time half 0x645C holds hour 12, minute 34 and 28 two-second units, so 57 seconds come back as
  // 56. Day 0 is in 1899: 1899 - 1980 = -81, which wraps in seven bits to 47 and reads as 2027.
  const DosCase cases[] = {
      {"odd second is rounded down", At(2015, 6, 15, 12, 34, 57), 0x46CF645C, At(2015, 6, 15, 12, 34, 56)},
      {"picked time of the examples", At(2010, 5, 1, 12, 34, 57), 0x3CA1645C, At(2010, 5, 1, 12, 34, 56)},
      {"rounds to the next day", At(2015, 6, 15, 23, 59, 59) + 0.9996 / 86400, 0x46D00000, At(2015, 6, 16, 0, 0, 0)},
      {"milliseconds are dropped", At(2015, 6, 15, 12, 34, 57, 999), 0x46CF645C, At(2015, 6, 15, 12, 34, 56)},
      {"TDateTime 0 wraps its year", 0.0, 0x5F9E0000, At(2027, 12, 30, 0, 0, 0)},
      {"first DOS date", At(1980, 1, 1, 0, 0, 0), 0x00210000, At(1980, 1, 1, 0, 0, 0)},
      {"last DOS date", At(2107, 12, 31, 23, 59, 58), 0xFF9FBF7D, At(2107, 12, 31, 23, 59, 58)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DateTimeToDosDateTime(c.time), c.dos);
    const auto decoded = DosDateTimeToDateTime(c.dos);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, c.decoded);
  }
}

TEST(DosDateTime, InvalidFieldsFail) {
  const std::uint32_t valid = 0x46CF645C;  // 2015-06-15 12:34:56
  // Replaces the time half and keeps the valid date, so a failure can come only from the time.
  // Nothing is masked: hours must stay below 32 and minutes below 64, or they spill into the
  // neighbouring field.
  auto withTime = [&](unsigned hour, unsigned minute, unsigned halfSeconds) {
    return (valid & 0xFFFF0000u) | hour << 11 | minute << 5 | halfSeconds;
  };
  auto withDate = [&](unsigned year, unsigned month, unsigned day) {
    return (valid & 0xFFFFu) | (year - 1980) << 25 | month << 21 | day << 16;
  };
  // These values fit their bit fields yet name no real time or date, so the decoder has to check
  // ranges and the length of the month.
  const std::uint32_t invalid[] = {
      0,                     // month 0, day 0
      withTime(12, 34, 30),  // 60 seconds
      withTime(12, 34, 31),  // 62 seconds
      withTime(12, 60, 0),
      withTime(12, 63, 0),
      withTime(24, 0, 0),
      withTime(31, 0, 0),
      withDate(2015, 0, 1),
      withDate(2015, 13, 1),
      withDate(2015, 15, 1),
      withDate(2015, 2, 30),
      withDate(2015, 2, 29),
      withDate(2015, 6, 0),
      withDate(2015, 4, 31),
  };
  for (const std::uint32_t d : invalid) {
    const auto result = DosDateTimeToDateTime(d);
    ASSERT_FALSE(result.ok()) << std::hex << d;
    EXPECT_EQ(result.error(), TimeError::InvalidDosDateTime);
  }
  // Day 29 of February passes in a leap year, so the 2015 case above fails because of its year.
  EXPECT_TRUE(DosDateTimeToDateTime(withDate(2016, 2, 29)).ok());
}

TEST(ZoneConversion, TokyoExamples) {
  ScopedTimeZone zone("Asia/Tokyo");
  const TDateTime picked = At(2010, 5, 1, 12, 34, 57);
  // Tokyo is nine hours ahead of UTC, so 12:34:57 becomes 03:34:57 on the same day.
  const TDateTime utc = LocalToUTC(picked);
  EXPECT_EQ(FormatDateTimeText(utc), "2010/05/01 03:34:57");
  EXPECT_EQ(UTCToLocal(utc), picked);

  const std::int64_t unixSeconds = DateTimeToUnixSeconds(utc);
  EXPECT_EQ(unixSeconds, 0x4BDBA161);
  std::uint8_t field[4];
  le::Store32(field, static_cast<std::uint32_t>(unixSeconds));
  EXPECT_EQ(test::Bytes(field, field + 4), (test::Bytes{0x61, 0xA1, 0xDB, 0x4B}));
  EXPECT_EQ(FormatDateTimeText(UTCToLocal(UnixSecondsToDateTime(unixSeconds))), "2010/05/01 12:34:57");

  // Takes the local time, not utc: this function does the zone conversion itself, and passing utc
  // would subtract the nine hours twice.
  const std::uint64_t fileTime = DateTimeToFileTimeUTC(picked);
  std::uint8_t bytes[8];
  le::Store64(bytes, fileTime);
  EXPECT_EQ(test::Bytes(bytes, bytes + 8), (test::Bytes{0x80, 0x06, 0x36, 0x45, 0xDF, 0xE8, 0xCA, 0x01}));
  const auto back = FileTimeToLocalDateTime(fileTime);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(FormatDateTimeText(*back), "2010/05/01 12:34:57");
}

TEST(ZoneConversion, UnixSecondsRoundHalfToEven) {
  const TDateTime epoch = kUnixEpochDay;
  EXPECT_EQ(DateTimeToUnixSeconds(epoch + 10.4 / 86400), 10);
  EXPECT_EQ(DateTimeToUnixSeconds(epoch + 10.6 / 86400), 11);
  EXPECT_EQ(DateTimeToUnixSeconds(epoch - 1.0), -86400);
  // Converting NaN to an integer is undefined in C++, so it needs an answer of its own, here 0.
  EXPECT_EQ(DateTimeToUnixSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ZoneConversion, FileTimeKeepsMilliseconds) {
  ScopedTimeZone zone("UTC");
  const std::uint64_t ft = DateTimeToFileTimeUTC(At(2010, 5, 1, 3, 34, 57, 250));
  // The base is the FILETIME of 03:34:57 UTC, the instant the Tokyo test stores as bytes. A tick
  // is 100 ns, so 250 ms add 250 * 10,000 ticks.
  EXPECT_EQ(ft, 0x01CAE8DF45360680ull + 250 * 10'000);
  const auto back = FileTimeToLocalDateTime(ft + 9'999);  // below one millisecond is dropped
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(DecodeDateTime(*back).millisecond, 250);
}

TEST(ZoneConversion, FileTimeLimits) {
  ScopedTimeZone zone("Asia/Tokyo");
  // A zero FILETIME means "no time" and gives 0 whatever the zone.
  const auto zero = FileTimeToLocalDateTime(0);
  ASSERT_TRUE(zero.ok());
  EXPECT_EQ(*zero, 0.0);

  // Both values have the top bit set and so do not fit a signed 64-bit integer.
  const std::uint64_t tooLarge[] = {1ull << 63, ~0ull};
  for (const std::uint64_t f : tooLarge) {
    const auto r = FileTimeToLocalDateTime(f);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), TimeError::FileTimeOutOfRange);
  }
  const std::uint64_t ticksPerDay = 864'000'000'000ull;
  // First tick of the year 10000 in UTC: the days since 1601, where FILETIME starts, times the
  // ticks in a day.
  const std::uint64_t year10000 =
      static_cast<std::uint64_t>(DaysFromCivil(10000, 1, 1) - DaysFromCivil(1601, 1, 1)) * ticksPerDay;
  // Tokyo is nine hours ahead: the last UTC tick that is still 9999 in local time.
  const std::uint64_t lastLocal9999 = year10000 - 9 * 36'000'000'000ull - 1;
  // The limit applies to the local year: one tick later it is midnight of 10000-01-01 in Tokyo,
  // though still 15:00 on 9999-12-31 in UTC.
  EXPECT_TRUE(FileTimeToLocalDateTime(lastLocal9999).ok());
  EXPECT_FALSE(FileTimeToLocalDateTime(lastLocal9999 + 1).ok());
}

TEST(ZoneConversion, UnreadableZoneCountsAsUtc) {
  // An unknown zone name makes the C library use UTC.
  ScopedTimeZone zone("No/Such_Zone");
  // The 250 ms show that a conversion with no zone offset also keeps the fraction of a second.
  const TDateTime t = At(2023, 7, 1, 12, 0, 0, 250);
  EXPECT_EQ(LocalToUTC(t), t);
  EXPECT_EQ(UTCToLocal(t), t);
}

}  // namespace
}  // namespace velmor
