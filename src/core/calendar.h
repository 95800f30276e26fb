#pragma once
// TDateTime: days since 1899-12-30 00:00 as a double, the fraction being the time of day.
// Splitting one into calendar fields and building one from them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace velmor {

using TDateTime = double;

inline constexpr TDateTime kUnixEpochDay = 25569;           // 1970-01-01
inline constexpr std::int64_t kFileTimeEpochDay = -109205;  // 1601-01-01
inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

struct CalendarFields {
  std::int64_t year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
void CivilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day);

bool IsLeapYear(std::int64_t year);
int DaysInMonth(std::int64_t year, int month);

// The whole milliseconds of t since 1899-12-30, rounded half to even. Values that are not
// finite count as 0 and far-out ones are held at +/-100 million days, so no input overflows.
std::int64_t DateTimeToMilliseconds(TDateTime t);
// The TDateTime of whole milliseconds since 1899-12-30, built as EncodeDateTime builds one
// (the day plus the fraction of it), so that DateTimeToMilliseconds gives them back and a
// time converted one way and back is the same double.
TDateTime MillisecondsToDateTime(std::int64_t milliseconds);

// Calendar fields of t after rounding to the millisecond: a time of day that rounds to
// 24:00:00.000 belongs to the next day.
CalendarFields DecodeDateTime(TDateTime t);

// True when the fields form a valid date (years 1 to 9999) and time of day.
bool IsValidDateTime(const CalendarFields& f);

// The TDateTime of a date and time of day; nullopt when the fields form no valid date or time.
std::optional<TDateTime> EncodeDateTime(std::int64_t year, int month, int day, int hour, int minute, int second,
                                        int millisecond = 0);

// "yyyy/mm/dd hh:nn:ss": the text the list shows and reads back.
std::string FormatDateTimeText(TDateTime t);
// The same text of calendar fields, appended (a listing writes one per entry).
void AppendDateTimeText(std::string& out, const CalendarFields& f);
// The same text written at `at`, which has room for kMaxDateTimeTextLength characters;
// returns its end. Fields out of their ranges give longer text, cut at that length.
inline constexpr std::size_t kMaxDateTimeTextLength = 63;
char* PutDateTimeText(char* at, const CalendarFields& f);

// Reads "yyyy/mm/dd hh:nn:ss" exactly; nullopt for any other text or an impossible date.
std::optional<TDateTime> ParseDateTimeText(const std::string& text);
// Whether `text` has that form, digits where they stand, whatever date it names: a message
// can then say the date is impossible rather than the form wrong.
bool HasDateTimeTextForm(const std::string& text);

}  // namespace velmor
