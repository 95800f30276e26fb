#include "cli/archive_report.h"

#include <cstdio>

#include "cli/commands.h"
#include "text/archive_messages.h"

namespace velmor::cli {

int ReportCannotOpen(const std::string& reason, const std::string& prefix) {
  std::fprintf(stderr, "%s%s\n%s%s\n", prefix.c_str(), kCannotOpenText, prefix.c_str(), reason.c_str());
  return kExitUsage;
}

std::optional<int> ReportReadFailure(const ScanOutcome& outcome, const std::string& prefix) {
  if (!outcome.readError) return std::nullopt;
  std::fprintf(stderr, "%s%s\n%s%s\n", prefix.c_str(), kReadFailedText, prefix.c_str(),
               ReadFailureText(*outcome.readError).c_str());
  return kExitUsage;
}

std::optional<int> ReportNothingListed(const ScanOutcome& outcome, const std::string& prefix) {
  if (outcome.recordsCutOff != 0) std::fprintf(stderr, "%s%s\n", prefix.c_str(), kRecordsCutOffText);
  if (outcome.entriesReported != 0) return std::nullopt;
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), kNoEntriesText);
  return kExitNothingFound;
}

std::string CodePageFailureText(const CodePageFailure& failure) {
  return std::string(kCodePageVariable) + "=" + failure.name + ": " +
         (failure.error == CodePageError::UnknownToIconv ? "iconv does not know this code page"
                                                         : "not an ASCII-based code page");
}

}  // namespace velmor::cli
