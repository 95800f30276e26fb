#include <ctime>

#include "core/time_stamps.h"

namespace velmor {

int CurrentBiasMinutes() {
  tzset();  // pick up a TZ changed since the last call
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int>(-local.tm_gmtoff / 60);
}

TDateTime LocalToUTC(TDateTime local) {
  return (local * 1440 + CurrentBiasMinutes()) / 1440;
}

TDateTime UTCToLocal(TDateTime utc) {
  return (utc * 1440 - CurrentBiasMinutes()) / 1440;
}

}  // namespace velmor
