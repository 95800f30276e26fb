#include "cli/picked_time_option.h"

#include "write/picked_time.h"

namespace velmor::cli {

Result<TDateTime, std::string> ParsePickedTimeOption(const std::string& text) {
  const auto picked = ParseDateTimeText(text);
  if (!picked) return Failure{"the time must read \"YYYY/MM/DD hh:mm:ss\": '" + text + "'"};
  if (!IsPickableTime(*picked)) {
    return Failure{std::string("the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59")};
  }
  return *picked;
}

}  // namespace velmor::cli
