#include "cli/archive_report.h"

#include <cstdio>

#include "cli/commands.h"
#include "text/archive_messages.h"

namespace velmor::cli {

int ReportCannotOpen(const std::string& reason) {
  std::fprintf(stderr, "%s\n%s\n", kCannotOpenText, reason.c_str());
  return kExitUsage;
}

std::optional<int> ReportReadFailure(const ScanOutcome& outcome) {
  if (!outcome.readError) return std::nullopt;
  std::fprintf(stderr, "%s\n%s\n", kReadFailedText, ReadFailureText(*outcome.readError).c_str());
  return kExitUsage;
}

std::optional<int> ReportNothingListed(const ScanOutcome& outcome) {
  if (outcome.entriesReported != 0) return std::nullopt;
  std::fprintf(stderr, "%s\n", kNoEntriesText);
  return kExitNothingFound;
}

}  // namespace velmor::cli
