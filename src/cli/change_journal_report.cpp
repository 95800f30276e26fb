/*
 * Turns journal outcomes into lines on standard error, with the journal's path derived from the
 * archive's name. An empty text means there is nothing to tell.
 */
#include "cli/change_journal_report.h"

#include <cstdio>

#include "cli/archive_report.h"
#include "text/journal_messages.h"
#include "text/messages.h"
#include "write/listing_recovery.h"

namespace velmor::cli {

void ReportRecovery(const RecoveryReport& report, const std::string& archive, const std::string& prefix) {
  const std::string text = RecoveryText(report, JournalPathOf(archive));
  if (!text.empty()) std::fprintf(stderr, "%s%s\n", prefix.c_str(), text.c_str());
}

int ReportCannotOpenForChange(const ChangeOpenFailure& error, const std::string& archive, const std::string& prefix) {
  std::string reason = ChangeOpenErrorText(error);
  // Only a journal that could not be created earns the extra hint.
  if (error.journal == JournalProblem::CannotCreate) {
    reason += std::string("\n") + MessageText(MessageId::NoJournalHint);
  }
  // With no prefix, "a.zip" becomes "a.zip" and a tab; a given prefix is used as it is.
  return ReportCannotOpen(reason, prefix.empty() ? archive + '\t' : prefix);
}

bool ReportCommit(const CommitReport& report, const std::string& archive, const std::string& prefix) {
  const std::string text = CommitText(report, JournalPathOf(archive));
  if (text.empty()) return true;
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), text.c_str());
  return false;
}

}  // namespace velmor::cli
