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
#include "write/archive_file_time.h"

namespace velmor::cli {

namespace {

constexpr const char* kTouchUsage =
    "Usage: velmor-cli touch (--time TIME | --source-date-epoch) [--utc] ARCHIVE...\n"
    "Sets each archive file's last access and last modification time.\n"
    "  --time TIME  \"YYYY/MM/DD hh:mm:ss\" in local time, or \"@SECONDS\": an instant in seconds\n"
    "               since 1970-01-01 00:00:00 UTC\n"
    "  --source-date-epoch\n"
    "               the instant in the SOURCE_DATE_EPOCH variable\n"
    "  --utc        accepted for the same words as set-time; a file's time is an instant\n"
    "               and is the same with or without it\n"
    "  --no-journal set the times without keeping the old ones in the rollback journal\n"
    "The time must lie between 1980/01/01 00:00:00 and 2107/12/31 23:59:59 (local time).\n"
    "The old times are kept for `velmor-cli undo ARCHIVE`.\n"
    "Each archive is set on its own; the exit status is 2 when any of them could not be set,\n"
    "3 when one was replaced by another file meanwhile.\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "velmor-cli touch: %s\n%s", why.c_str(), kTouchUsage);
  return kExitUsage;
}

}  // namespace

int RunTouch(const Arguments& args) {
  CommandLine words;
  TimeOptionWords time;
  std::vector<std::string> archives;
  bool noJournal = false;
  AddTimeOptions(words, time);
  words.AddFlag("--no-journal", noJournal);
  words.AddOperands("archive", archives);
  const auto usage = words.Parse(args);
  if (words.helpAsked()) {
    std::fputs(kTouchUsage, stdout);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  if (words.Count("--time") == 0 && !time.sourceDateEpoch) return UsageError("--time is required");
  if (archives.empty()) return UsageError("no archive given");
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
      if (failure.commit.flushError || failure.commit.journalKept) {
        ReportCommit(failure.commit, archive, prefix);
        status = kExitUsage;
      } else if (failure.kind == ArchiveTimeError::FileFailed && failure.file.journal != JournalProblem::None) {
        status = ReportCannotOpenForChange(failure.file, archive, prefix);
      } else {
        status = ReportCannotOpen(ArchiveTimeErrorText(failure), prefix.empty() ? archive + '\t' : prefix);
      }
      continue;
    }
    ReportRecovery(set->recovery, archive, prefix);
    if (set->replaced) {
      CommitReport replaced;
      replaced.replaced = true;
      ReportCommit(replaced, archive, prefix);
      if (status == kExitOk) status = kExitPartlyWritten;
    }
  }
  return status;
}

}  // namespace velmor::cli
