#include "write/picked_time.h"

#include "core/time_stamps.h"

namespace velmor {

bool IsPickableTime(TDateTime local) {
  const CalendarFields f = DecodeDateTime(local);
  return f.year >= 1980 && f.year <= 2107;
}

PickedTime MakePickedTime(TDateTime local) {
  PickedTime t;
  t.local = local;
  t.dos = DateTimeToDosDateTime(local);
  t.unixSeconds = DateTimeToUnixSeconds(LocalToUTC(local));
  t.fileTime = DateTimeToFileTimeUTC(local);
  // The date of a pickable time always decodes; outside that range nothing is written.
  const auto dosShown = DosDateTimeToDateTime(t.dos);
  t.dosShown = dosShown ? *dosShown : 0;
  t.unixShown = UTCToLocal(UnixSecondsToDateTime(t.Unix32()));
  return t;
}

}  // namespace velmor
