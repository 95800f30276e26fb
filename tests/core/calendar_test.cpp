/*
 * Checks the conversions between calendar fields, a double that counts days from 1899/12/30 with
 * the time of day as its fraction, and the text form "2010/03/05 14:07:09". Encoding and parsing
 * can refuse their input, so their result is tested or dereferenced, while decoding has no way to
 * fail and must give usable fields for any double. Expected values are mostly built with
 * EncodeDateTime itself, so the literal day numbers in the first test anchor the rest.
 */
#include "core/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velmor {
namespace {

TEST(Calendar, DayNumbersOfKnownDates) {
  EXPECT_EQ(*EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  EXPECT_EQ(*EncodeDateTime(1970, 1, 1, 0, 0, 0), 25569.0);
  EXPECT_EQ(*EncodeDateTime(1601, 1, 1, 0, 0, 0), -109205.0);
  // Noon is half a day, hence the .5 after the whole day number.
  EXPECT_EQ(*EncodeDateTime(2000, 2, 29, 12, 0, 0), 36585.5);
}

TEST(Calendar, DecodeRoundsToTheMillisecondFirst) {
  // 999.6 ms past 23:59:59 rounds to 1000 ms, and the carry must run through second, minute and
  // hour into 16 June. Splitting the fields before rounding would leave 15 June or a millisecond
  // of 1000.
  const CalendarFields f = DecodeDateTime(*EncodeDateTime(2015, 6, 15, 23, 59, 59) + 0.9996 / 86400);
  EXPECT_EQ(f.year, 2015);
  EXPECT_EQ(f.month, 6);
  EXPECT_EQ(f.day, 16);
  EXPECT_EQ(f.hour, 0);
  EXPECT_EQ(f.minute, 0);
  EXPECT_EQ(f.second, 0);
  EXPECT_EQ(f.millisecond, 0);

  const CalendarFields g = DecodeDateTime(*EncodeDateTime(2010, 5, 1, 12, 34, 57, 250));
  EXPECT_EQ(g.second, 57);
  EXPECT_EQ(g.millisecond, 250);
}

TEST(Calendar, NonFiniteAndHugeValuesDecodeWithoutOverflow) {
  // None of these fits an integer day count, and in C++ converting such a double to an integer is
  // undefined, so the range must be settled first.
  for (double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
    const CalendarFields f = DecodeDateTime(t);
    EXPECT_GE(f.month, 1);
    EXPECT_LE(f.month, 12);
  }
}

TEST(Calendar, RejectsImpossibleFields) {
  EXPECT_FALSE(EncodeDateTime(2015, 2, 29, 0, 0, 0));
  EXPECT_TRUE(EncodeDateTime(2016, 2, 29, 0, 0, 0));
  // Century years are leap years only when divisible by 400: 1900 is not, 2000 is.
  EXPECT_FALSE(EncodeDateTime(1900, 2, 29, 0, 0, 0));
  EXPECT_TRUE(EncodeDateTime(2000, 2, 29, 0, 0, 0));
  EXPECT_FALSE(EncodeDateTime(2015, 13, 1, 0, 0, 0));
  EXPECT_FALSE(EncodeDateTime(2015, 4, 31, 0, 0, 0));
  EXPECT_FALSE(EncodeDateTime(2015, 1, 1, 24, 0, 0));
  EXPECT_FALSE(EncodeDateTime(2015, 1, 1, 0, 60, 0));
  EXPECT_FALSE(EncodeDateTime(2015, 1, 1, 0, 0, 60));
}

TEST(Calendar, TextFormatAndParse) {
  EXPECT_EQ(FormatDateTimeText(*EncodeDateTime(2010, 3, 5, 14, 7, 9)), "2010/03/05 14:07:09");
  // Milliseconds are not shown and never round the seconds up.
  EXPECT_EQ(FormatDateTimeText(*EncodeDateTime(2010, 3, 5, 14, 7, 9, 999)), "2010/03/05 14:07:09");
  EXPECT_EQ(FormatDateTimeText(0), "1899/12/30 00:00:00");

  EXPECT_EQ(*ParseDateTimeText("2010/05/01 12:34:57"), *EncodeDateTime(2010, 5, 1, 12, 34, 57));
  // Every field needs its full width and exact separators, and nothing may follow. "+010" has the
  // right width, but a sign is no digit; 30 February has the right shape but is no date.
  for (const char* bad : {"", "2010/5/01 12:34:57", "2010/05/01 12:34", "2010-05-01 12:34:57", "2010/05/01 12:34:57 ",
                          "2010/02/30 12:34:57", "2010/05/01 24:00:00", "+010/05/01 12:34:57"}) {
    EXPECT_FALSE(ParseDateTimeText(bad)) << bad;
  }
}

// Four digits of year and two of every other field, zero-padded; a year outside them is
// written whole, a text too long for its buffer cut there; a field past two digits keeps its
// last two.
TEST(Calendar, TextOfFieldsOfEveryWidth) {
  constexpr int kLowestInt = std::numeric_limits<int>::min();
  struct Case {
    CalendarFields fields;
    std::string text;
  };
  // The sign counts towards the year's four places, so -1 gives "-001". The lowest values overrun
  // the buffer, and their text stops after 63 characters, inside the minute.
  const std::vector<Case> cases{
      {{0, 1, 1, 0, 0, 0}, "0000/01/01 00:00:00"},
      {{7, 9, 9, 9, 9, 9}, "0007/09/09 09:09:09"},
      {{99, 10, 10, 10, 10, 10}, "0099/10/10 10:10:10"},
      {{999, 11, 19, 19, 50, 51}, "0999/11/19 19:50:51"},
      {{2010, 5, 1, 12, 34, 56}, "2010/05/01 12:34:56"},
      {{9999, 12, 31, 23, 59, 59}, "9999/12/31 23:59:59"},
      {{10000, 1, 1, 0, 0, 0}, "10000/01/01 00:00:00"},
      {{-1, 1, 1, 0, 0, 0}, "-001/01/01 00:00:00"},
      {{std::numeric_limits<std::int64_t>::min(), kLowestInt, kLowestInt, kLowestInt, kLowestInt, kLowestInt},
       "-9223372036854775808/-2147483648/-2147483648 -2147483648:-21474"},
      {{2010, 123, 1, 0, 0, 100}, "2010/23/01 00:00:00"},
  };
  for (const Case& c : cases) {
    // The leading "x" shows that the text is appended and what was there is kept.
    std::string text = "x";
    AppendDateTimeText(text, c.fields);
    EXPECT_EQ(text, "x" + c.text);
  }
}

}  // namespace
}  // namespace velmor
