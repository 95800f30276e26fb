#include "write/picked_time.h"

#include "core/time_stamps.h"

namespace velmor {

bool IsPickableTime(TDateTime local) {
  const CalendarFields f = DecodeDateTime(local);
  return f.year >= 1980 && f.year <= 2107;
}

PickedTime MakePickedTime(TDateTime picked) {
  PickedTime t;
  const TDateTime utc = LocalToUTC(picked);
  // A time the clocks skipped becomes the local time of the instant it denotes, so that the
  // DOS fields (local wall time) name the same instant as the UTC fields.
  t.local = UTCToLocal(utc);
  t.dos = DateTimeToDosDateTime(t.local);
  t.unixSeconds = DateTimeToUnixSeconds(utc);
  t.fileTime = DateTimeToFileTimeUTC(t.local);
  // The date of a pickable time always decodes; outside that range nothing is written.
  const auto dosShown = DosDateTimeToDateTime(t.dos);
  t.dosShown = dosShown ? *dosShown : 0;
  t.unixShown = UTCToLocal(UnixSecondsToDateTime(t.Unix32()));
  return t;
}

}  // namespace velmor
