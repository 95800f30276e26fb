#include "core/calendar.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

TEST(Calendar, DayNumbersOfKnownDates) {
  EXPECT_EQ(*EncodeDateTime(1899, 12, 30, 0, 0, 0), 0.0);
  EXPECT_EQ(*EncodeDateTime(1970, 1, 1, 0, 0, 0), 25569.0);
  EXPECT_EQ(*EncodeDateTime(1601, 1, 1, 0, 0, 0), -109205.0);
  EXPECT_EQ(*EncodeDateTime(2000, 2, 29, 12, 0, 0), 36585.5);
}

TEST(Calendar, DecodeRoundsToTheMillisecondFirst) {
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
  for (const char* bad : {"", "2010/5/01 12:34:57", "2010/05/01 12:34", "2010-05-01 12:34:57", "2010/05/01 12:34:57 ",
                          "2010/02/30 12:34:57", "2010/05/01 24:00:00", "+010/05/01 12:34:57"}) {
    EXPECT_FALSE(ParseDateTimeText(bad)) << bad;
  }
}

}  // namespace
}  // namespace velmor
