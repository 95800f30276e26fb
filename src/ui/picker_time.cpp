/*
 * Carries dates and times field by field between TDateTime, Qt's types and the pickers.
 */
#include "ui/picker_time.h"

namespace velmor::ui {

QDateTime ToQDateTime(TDateTime t) {
  const CalendarFields f = DecodeDateTime(t);
  if (!IsValidDateTime(f)) return {};
  return QDateTime(QDate(static_cast<int>(f.year), f.month, f.day), QTime(f.hour, f.minute, f.second, f.millisecond));
}

void SetPickerValue(QDateTimeEdit& picker, const QDateTime& value) {
  picker.setDateTime(QDateTime(value.date(), value.time(), picker.timeSpec()));
}

TDateTime CombinePickers(QDate date, QTime time) {
  const auto combined =
      EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
  // When the fields cannot be encoded the result is 0, itself a plain TDateTime value, not an
  // error.
  return combined.value_or(0);
}

}  // namespace velmor::ui
