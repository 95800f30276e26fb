#pragma once
// What every command says on standard error when the archive cannot be opened or holds no
// entry: the window's words, with the exit code that goes with them.

#include <optional>
#include <string>

#include "core/code_page.h"
#include "scan/zip_thread.h"

namespace velmor::cli {

// Each report's lines begin with `prefix`: the archive's name and a tab, when a command was
// given several.

// kCannotOpenText and the reason under it; the exit code for it.
int ReportCannotOpen(const std::string& reason, const std::string& prefix = {});

// A scan that ended on a failed read: kReadFailedText and the reason, and its exit code;
// nullopt when every read succeeded.
std::optional<int> ReportReadFailure(const ScanOutcome& outcome, const std::string& prefix = {});

// A scan that listed nothing: kNoEntriesText and its exit code; nullopt when entries were
// listed. Central records cut off by the end of the file are said first (kRecordsCutOffText),
// whether or not anything was listed.
std::optional<int> ReportNothingListed(const ScanOutcome& outcome, const std::string& prefix = {});

// Why VELMOR_CODEPAGE cannot be used, in the same words for every command.
std::string CodePageFailureText(const CodePageFailure& failure);

}  // namespace velmor::cli
