#pragma once
// The --time value that set-time and touch share.

#include <string>

#include "core/calendar.h"
#include "core/result.h"

namespace velmor::cli {

// "YYYY/MM/DD hh:mm:ss", local time, within what a DOS date holds (1980 to 2107); else
// the text to show the user.
Result<TDateTime, std::string> ParsePickedTimeOption(const std::string& text);

}  // namespace velmor::cli
