#pragma once
// The pickers hold a QDate and a QTime; the program's times are local TDateTimes.

#include <QDate>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QTime>

#include "core/calendar.h"

namespace velmor::ui {

// The local date and time of day of `t`, to the millisecond; an invalid QDateTime for a value
// outside the years 1 to 9999.
QDateTime ToQDateTime(TDateTime t);

// Sets the picker's value to the calendar date and time of day of `value`. A date picker keeps
// its values in UTC, a time picker in local time: the fields are carried over as they are,
// never converted between the two.
void SetPickerValue(QDateTimeEdit& picker, const QDateTime& value);

// The date of `date` with the time of day of `time`: the picked time of the change commands.
TDateTime CombinePickers(QDate date, QTime time);

}  // namespace velmor::ui
