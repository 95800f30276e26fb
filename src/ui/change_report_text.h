#pragma once
// What the window says after a change that did not go through whole: how many entries were
// left unchanged, or written but not fully changed, each with its name and the reason; a
// possibly damaged entry always among the lines shown. A change that went through whole
// says nothing.

#include <optional>
#include <string>
#include <vector>

#include "write/archive_file.h"
#include "write/entry_time_change.h"

namespace velmor::ui {

// Lines of entries shown at most; more end with "…".
inline constexpr std::size_t kMaxReportLines = 20;

// `names[i]` is the shown name of `outcomes[i]`. Empty when every entry was fully written
// and the writes reached the disk.
std::string ChangeReportText(const std::vector<EntryOutcome>& outcomes, const std::vector<std::string>& names,
                             const std::optional<FileFailure>& flushError);

}  // namespace velmor::ui
