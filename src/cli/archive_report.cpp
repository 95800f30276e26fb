/*
 * Prints scan and open failures on standard error and turns them into exit codes. The optional
 * results let a caller go on when there is nullopt and return the code otherwise.
 */
#include "cli/archive_report.h"

#include <cstdio>

#include "cli/commands.h"
#include "text/archive_messages.h"
#include "text/messages.h"

namespace velmor::cli {

int ReportCannotOpen(const std::string& reason, const std::string& prefix) {
  std::fprintf(stderr, "%s%s\n%s%s\n", prefix.c_str(), MessageText(MessageId::CannotOpen), prefix.c_str(),
               reason.c_str());
  return kExitUsage;
}

std::optional<int> ReportReadFailure(const ScanOutcome& outcome, const std::string& prefix) {
  if (!outcome.readError) return std::nullopt;
  std::fprintf(stderr, "%s%s\n%s%s\n", prefix.c_str(), MessageText(MessageId::ReadFailed), prefix.c_str(),
               ReadFailureText(*outcome.readError).c_str());
  return kExitUsage;
}

std::optional<int> ReportNothingListed(const ScanOutcome& outcome, const std::string& prefix) {
  // Cut-off records do not decide the result: with 3 entries listed and 1 record cut off, the
  // message is printed and nullopt still comes back.
  if (outcome.recordsCutOff != 0) std::fprintf(stderr, "%s%s\n", prefix.c_str(), MessageText(MessageId::RecordsCutOff));
  if (outcome.entriesReported != 0) return std::nullopt;
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), MessageText(MessageId::NoEntries));
  return kExitNothingFound;
}

std::string CodePageFailureText(const CodePageFailure& failure) {
  // Any error other than UnknownToIconv gets the not-ASCII message; both are given the same two
  // fields.
  return FillMessage(
      failure.error == CodePageError::UnknownToIconv ? MessageId::CodePageUnknown : MessageId::CodePageNotAscii,
      {{"variable", kCodePageVariable}, {"name", failure.name}});
}

}  // namespace velmor::cli
