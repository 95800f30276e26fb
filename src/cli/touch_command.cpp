// velmor-cli touch: sets the archive file's own access and modification times.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/archive_report.h"
#include "cli/change_journal_report.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/picked_time_option.h"
#include "text/archive_messages.h"
#include "text/messages.h"
#include "write/archive_file_time.h"

namespace velmor::cli {

namespace {

int UsageError(const std::string& why) {
  std::fprintf(stderr, "velmor-cli touch: %s\n%s", why.c_str(), MessageText(MessageId::TouchUsage));
  return kExitUsage;
}

}  // namespace

// Sets one picked time on each archive in turn and returns a single exit status for the whole run.
// Usage errors return before any archive is touched.
int RunTouch(const Arguments& args) {
  CommandLine words;
  TimeOptionWords time;
  std::vector<std::string> archives;
  bool noJournal = false;
  AddTimeOptions(words, time);
  words.AddFlag("--no-journal", noJournal);
  words.AddOperands("archive", archives);
  const auto usage = words.Parse(args);
  // Help is tested before the parse error, so asking for it wins over other mistakes in the words.
  if (words.helpAsked()) {
    std::fputs(MessageText(MessageId::TouchUsage), stdout);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  if (words.Count("--time") == 0 && !time.sourceDateEpoch) return UsageError(MessageText(MessageId::TimeRequired));
  if (archives.empty()) return UsageError(MessageText(MessageId::NoArchiveGiven));
  // The time is picked once, before the loop, so all the archives get the same one.
  const auto picked = PickTime(words, time, std::getenv(kSourceDateEpochVariable), false);
  if (!picked) return UsageError(picked.error());

  // One that cannot be set does not keep the others from being set.
  UserUndoStore undo;
  ChangeSetup setup;
  setup.journal = !noJournal;
  setup.undo = undo.get();
  const bool several = archives.size() > 1;
  int status = kExitOk;
  for (const std::string& archive : archives) {
    const std::string prefix = several ? archive + '\t' : "";
    const auto set = SetArchiveFileTime(archive, *picked, setup);
    if (!set) {
      const ArchiveTimeFailure& failure = set.error();
      // A commit that left a flush error or a kept journal has its own report, so it is tested
      // before the failure kinds below.
      if (failure.commit.flushError || failure.commit.journalKept) {
        ReportCommit(failure.commit, archive, prefix);
        status = kExitUsage;
      } else if (failure.kind == ArchiveTimeError::FileFailed && failure.file.journal != JournalProblem::None) {
        status = ReportCannotOpenForChange(failure.file, archive, prefix);
      } else {
        // With a single archive the prefix is empty, so the name is put in here to keep the
        // message tied to its file.
        status = ReportCannotOpen(ArchiveTimeErrorText(failure), prefix.empty() ? archive + '\t' : prefix);
      }
      continue;
    }
    ReportRecovery(set->recovery, archive, prefix);
    if (set->replaced) {
      CommitReport replaced;
      replaced.replaced = true;
      ReportCommit(replaced, archive, prefix);
      // Only a status that is still kExitOk is changed, so a replaced file does not hide an
      // earlier failure. A later failure does overwrite this status.
      if (status == kExitOk) status = kExitPartlyWritten;
    }
  }
  return status;
}

}  // namespace velmor::cli
