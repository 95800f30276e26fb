#pragma once
// What the program says about one entry of a change: why it was not written, or why it was
// written but not fully changed. The command line and the window show the same words.

#include <string>
#include <vector>

#include "write/entry_write_error.h"
#include "write/extended_time_fields.h"

namespace velmor {

// Why an entry was not written (or, for HalfWritten, why it may be damaged).
std::string EntryErrorText(const EntryFailure& error);

// An entry a clamp left as it was: its time is not later than the picked one.
inline constexpr const char* kKeptNotLaterText = "指定の日時より後の日時ではないため、変更していません。";

// Why an entry that was written is not fully changed: the time fields it still carries with
// their own times, each with its record and reason.
std::string LeftAloneText(const std::vector<LeftAloneTimeField>& fields);

}  // namespace velmor
