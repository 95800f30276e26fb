/*
 * Converts between a TDateTime, which counts days with the time as a fraction, calendar fields,
 * and the text form yyyy/mm/dd hh:nn:ss. Conversions go through whole milliseconds and whole days,
 * so rounding happens once, before the fields are split. DaysFromCivil and CivilFromDays count
 * days from 1970-01-01, and kUnixEpochDay shifts between that count and the TDateTime one.
 */
#include "core/calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/decimal_digits.h"

namespace velmor {

namespace {
// At this limit the count is 8.64e15 milliseconds, which fits in 64 bits and is still below 2^53,
// where a double holds every whole number.
constexpr double kDayLimit = 1e8;
}

// Counts years from March, so the leap day falls at the end of the year and needs no special case.
// For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day of year 306; that makes 4 *
// 146097 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  // Division in C++ rounds toward zero, so negative years are moved down by 399 first to get the
  // floor: year -1 belongs to era -1, as year 399 of it.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61, 92 and so on.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // The corrections take out leap days before dividing by 365. On the last day of an era, 146096 -
  // 100 + 4 - 1 = 145999 gives year 399, where the plain division would give 400.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// A month outside 1 to 12 has 0 days, which also keeps the table index in range.
int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::int64_t DateTimeToMilliseconds(TDateTime t) {
  // Converting NaN, an infinity or too large a number to an integer is undefined, so the first two
  // become 0 and the rest is clamped.
  if (!std::isfinite(t)) return 0;
  if (t > kDayLimit) t = kDayLimit;
  if (t < -kDayLimit) t = -kDayLimit;
  // nearbyint rounds halves to even in the default rounding mode.
  return static_cast<std::int64_t>(std::nearbyint(t * static_cast<double>(kMillisecondsPerDay)));
}

TDateTime MillisecondsToDateTime(std::int64_t milliseconds) {
  std::int64_t days = milliseconds / kMillisecondsPerDay;
  std::int64_t rest = milliseconds % kMillisecondsPerDay;
  // The remainder of a negative count is negative; borrowing a day keeps it within the day. For
  // -21600000 ms this gives day -1 and 64800000 ms, so the result is -1 + 0.75 = -0.25.
  if (rest < 0) {
    rest += kMillisecondsPerDay;
    --days;
  }
  return static_cast<double>(days) + static_cast<double>(rest) / kMillisecondsPerDay;
}

CalendarFields DecodeDateTime(TDateTime t) {
  // Rounding before the split lets a time just short of midnight carry into the next day instead
  // of giving a second of 60.
  const std::int64_t ms = DateTimeToMilliseconds(t);
  std::int64_t days = ms / kMillisecondsPerDay;
  std::int64_t rest = ms % kMillisecondsPerDay;
  if (rest < 0) {
    rest += kMillisecondsPerDay;
    --days;
  }
  CalendarFields f;
  CivilFromDays(days - static_cast<std::int64_t>(kUnixEpochDay), f.year, f.month, f.day);
  f.hour = static_cast<int>(rest / 3'600'000);
  f.minute = static_cast<int>(rest / 60'000 % 60);
  f.second = static_cast<int>(rest / 1000 % 60);
  f.millisecond = static_cast<int>(rest % 1000);
  return f;
}

bool IsValidDateTime(const CalendarFields& f) {
  return f.year >= 1 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
         f.day <= DaysInMonth(f.year, f.month) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 &&
         f.second >= 0 && f.second <= 59 && f.millisecond >= 0 && f.millisecond <= 999;
}

std::optional<TDateTime> EncodeDateTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                                        int millisecond) {
  if (!IsValidDateTime({year, month, day, hour, minute, second, millisecond})) return std::nullopt;
  const std::int64_t days = DaysFromCivil(year, month, day) + static_cast<std::int64_t>(kUnixEpochDay);
  // 01:02:03.004 gives (62 * 60 + 3) * 1000 + 4 = 3723004.
  const std::int64_t msOfDay = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return MillisecondsToDateTime(days * kMillisecondsPerDay + msOfDay);
}

std::string FormatDateTimeText(TDateTime t) {
  std::string text;
  AppendDateTimeText(text, DecodeDateTime(t));
  return text;
}

void AppendDateTimeText(std::string& out, const CalendarFields& f) {
  char text[kMaxDateTimeTextLength];
  out.append(text, static_cast<std::size_t>(PutDateTimeText(text, f) - text));
}

// Writes the text at `at` without a terminating zero and returns the position after it; the buffer
// must have room for kMaxDateTimeTextLength characters. Milliseconds are dropped, not rounded.
char* PutDateTimeText(char* at, const CalendarFields& f) {
  // A negative value becomes a huge unsigned one, so a single comparison rejects both ends.
  const auto twoDigits = [](int value) { return static_cast<unsigned>(value) < 100; };
  if (f.year >= 0 && f.year <= 9999 && twoDigits(f.month) && twoDigits(f.day) && twoDigits(f.hour) &&
      twoDigits(f.minute) && twoDigits(f.second)) {
    // The fields of any real time: two digits at a time into the fixed pattern.
    using decimal::PutTwo;
    const auto year = static_cast<unsigned>(f.year);
    PutTwo(at, year / 100);
    PutTwo(at + 2, year % 100);
    at[4] = '/';
    PutTwo(at + 5, static_cast<unsigned>(f.month));
    at[7] = '/';
    PutTwo(at + 8, static_cast<unsigned>(f.day));
    at[10] = ' ';
    PutTwo(at + 11, static_cast<unsigned>(f.hour));
    at[13] = ':';
    PutTwo(at + 14, static_cast<unsigned>(f.minute));
    at[16] = ':';
    PutTwo(at + 17, static_cast<unsigned>(f.second));
    return at + 19;
  }
  if (f.year < 0 || f.year > 9999) {
    char text[kMaxDateTimeTextLength + 1];
    const int length = std::snprintf(text, sizeof text, "%04lld/%02d/%02d %02d:%02d:%02d",
                                     static_cast<long long>(f.year), f.month, f.day, f.hour, f.minute, f.second);
    // snprintf returns the length it wanted, or a negative number on error, so the count is held
    // between 0 and what the buffer can have received.
    const auto kept = std::min(static_cast<std::size_t>(std::max(length, 0)), kMaxDateTimeTextLength);
    std::memcpy(at, text, kept);
    return at + kept;
  }
  // Fields of no real time, past two digits: each keeps the last digits the pattern has room for.
  char text[] = "0000/00/00 00:00:00";
  // Fills from the right and drops higher digits that do not fit: a month of 123 shows as 23.
  auto put = [&text](std::size_t place, int value, std::size_t width) {
    for (std::size_t i = width; i-- > 0; value /= 10) text[place + i] = static_cast<char>('0' + value % 10);
  };
  put(0, static_cast<int>(f.year), 4);
  put(5, f.month, 2);
  put(8, f.day, 2);
  put(11, f.hour, 2);
  put(14, f.minute, 2);
  put(17, f.second, 2);
  std::memcpy(at, text, sizeof text - 1);
  return at + sizeof text - 1;
}

bool HasDateTimeTextForm(const std::string& text) {
  // Exactly "yyyy/mm/dd hh:nn:ss": the separators where they stand, digits everywhere else.
  static constexpr char kPattern[] = "0000/00/00 00:00:00";
  if (text.size() != sizeof kPattern - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digitWanted = kPattern[i] == '0';
    const bool isDigit = text[i] >= '0' && text[i] <= '9';
    if (digitWanted != isDigit || (!digitWanted && text[i] != kPattern[i])) return false;
  }
  return true;
}

// The form check makes the digit arithmetic valid but does not judge the date: "2023/02/30
// 00:00:00" passes it and is then refused by EncodeDateTime.
std::optional<TDateTime> ParseDateTimeText(const std::string& text) {
  if (!HasDateTimeTextForm(text)) return std::nullopt;
  auto number = [&](std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  return EncodeDateTime(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2));
}

}  // namespace velmor
