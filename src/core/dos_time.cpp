/*
 * Packs calendar fields into a 32-bit DOS value, date in the high half and time in the low, and
 * unpacks them with a validity check.
 */
#include "core/time_stamps.h"

namespace velmor {

std::uint32_t DateTimeToDosDateTime(TDateTime t) {
  const CalendarFields f = DecodeDateTime(t);
  // 16-bit arithmetic: years outside 1980-2107 wrap into other years.
  const auto date = static_cast<std::uint16_t>((f.year - 1980) * 512 + f.month * 32 + f.day);
  // Seconds are stored halved: 45 becomes 22 and reads back as 44.
  const auto time = static_cast<std::uint16_t>(f.hour * 2048 + f.minute * 32 + f.second / 2);
  return static_cast<std::uint32_t>(date) << 16 | time;
}

std::optional<CalendarFields> DosDateTimeFields(std::uint32_t d) {
  const CalendarFields f{1980 + ((d >> 25) & 0x7F),
                         static_cast<int>((d >> 21) & 0x0F),
                         static_cast<int>((d >> 16) & 0x1F),
                         static_cast<int>((d >> 11) & 0x1F),
                         static_cast<int>((d >> 5) & 0x3F),
                         static_cast<int>(d & 0x1F) * 2,
                         0};
  // The bits can hold impossible dates: a value of 0 gives month 0 and day 0.
  if (!IsValidDateTime(f)) return std::nullopt;
  return f;
}

Result<TDateTime, TimeError> DosDateTimeToDateTime(std::uint32_t d) {
  const auto f = DosDateTimeFields(d);
  if (!f) return Failure{TimeError::InvalidDosDateTime};
  // The dereference relies on EncodeDateTime accepting every set of fields that IsValidDateTime
  // passes.
  return *EncodeDateTime(f->year, f->month, f->day, f->hour, f->minute, f->second);
}

}  // namespace velmor
