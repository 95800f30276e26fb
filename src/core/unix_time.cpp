#include <cmath>

#include "core/time_stamps.h"

namespace velmor {

TDateTime UnixSecondsToDateTime(std::int64_t seconds) { return static_cast<double>(seconds) / 86400 + kUnixEpochDay; }

std::int64_t DateTimeToUnixSeconds(TDateTime t) {
  if (!std::isfinite(t)) return 0;
  // Held far beyond any date a header can carry, so the conversion to 64 bits is defined.
  const double seconds = std::fmax(-1e15, std::fmin(1e15, (t - kUnixEpochDay) * 86400));
  return static_cast<std::int64_t>(std::nearbyint(seconds));
}

}  // namespace velmor
