#pragma once
// The time options that set-time and touch share: --time (a local time or "@SECONDS"),
// --source-date-epoch (the instant in SOURCE_DATE_EPOCH) and --utc (the MS-DOS fields on
// UTC's wall clock, which --source-date-epoch implies).

#include <string>

#include "cli/command_line.h"
#include "core/calendar.h"
#include "core/result.h"
#include "write/picked_time.h"

namespace velmor::cli {

inline constexpr const char* kSourceDateEpochVariable = "SOURCE_DATE_EPOCH";

struct TimeOptionWords {
  std::string timeText;
  bool sourceDateEpoch = false;
  bool utc = false;
};

// Adds --time, --source-date-epoch and --utc to the command's words.
void AddTimeOptions(CommandLine& words, TimeOptionWords& options);

// The picked time of the options read by `words` (after Parse): exactly one of --time and
// --source-date-epoch. --time takes "YYYY/MM/DD hh:mm:ss" (local time) or "@SECONDS". `sourceDateEpoch` is the
// variable's value, null when it is not set. The wall-clock time the DOS fields take (UTC's with --utc) must lie within
// 1980 to 2107; else the text to show the user. A command that writes no DOS field (touch) passes false for
// `writesDosFields`: an instant is an instant, --utc changes nothing for it.
Result<PickedTime, std::string> PickTime(const CommandLine& words, const TimeOptionWords& options,
                                         const char* sourceDateEpoch, bool writesDosFields = true);

}  // namespace velmor::cli
