// velmor-cli undo: takes back the last change of an archive (set-time, touch, or an undo,
// which it then redoes), from the record kept in the user's state folder.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "change/locked_archive.h"
#include "cli/archive_report.h"
#include "cli/change_journal_report.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interrupt_signals.h"
#include "cli/list_format.h"
#include "core/code_page.h"
#include "core/entry_row.h"
#include "scan/byte_source.h"
#include "text/archive_messages.h"
#include "text/journal_messages.h"
#include "text/messages.h"
#include "write/listing_recovery.h"
#include "write/undo_change.h"

namespace velmor::cli {

namespace {

int UsageError(const std::string& why) {
  std::fprintf(stderr, "velmor-cli undo: %s\n%s", why.c_str(), MessageText(MessageId::UndoUsage));
  return kExitUsage;
}

// The archive as it is once the old bytes are back: what a listing of it then shows, read
// before a byte is written.
class RestoredBytes final : public ByteSource {
 public:
  // Both arguments are kept by reference and must outlive this object.
  RestoredBytes(ByteSource& file, const std::vector<JournalRecord>& restored) : file_(file), restored_(restored) {}
  std::int64_t Size() const override { return file_.Size(); }
  // Reads the file as it is now, then lays the old bytes of each record over the part it shares
  // with this read. For a read at 100 that got 50 bytes and a 20-byte record at 140, `from` is 140
  // and `to` is 150, so out[40] to out[49] take the record's first ten bytes. A record outside the
  // read gives from >= to and changes nothing.
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    const std::size_t got = file_.ReadAt(offset, out);
    // The end comes from the bytes really read, so a short read is not patched past what it
    // filled.
    const std::int64_t end = offset + static_cast<std::int64_t>(got);
    for (const JournalRecord& record : restored_) {
      const std::int64_t recordEnd = record.position + static_cast<std::int64_t>(record.oldBytes.size());
      const std::int64_t from = std::max(offset, record.position);
      const std::int64_t to = std::min(end, recordEnd);
      for (std::int64_t at = from; at < to; ++at) {
        out[static_cast<std::size_t>(at - offset)] = record.oldBytes[static_cast<std::size_t>(at - record.position)];
      }
    }
    return got;
  }

 private:
  ByteSource& file_;
  const std::vector<JournalRecord>& restored_;
};

// The entries whose header holds a restored range, as set-time prints them.
std::string RestoredLines(LockedArchive& locked, const std::string& archive, const CodePage& codePage,
                          const std::vector<JournalRecord>& restored) {
  // Sorted because the lower_bound below searches these positions.
  std::vector<std::int64_t> starts;
  for (const JournalRecord& record : restored) starts.push_back(record.position);
  std::sort(starts.begin(), starts.end());
  struct Listed {
    std::int64_t pos = 0;
    std::string line;
  };
  std::vector<Listed> entries;
  TZipThread scanner;
  scanner.FFileName = archive;
  scanner.FCodePage = codePage;
  // Each line is built while the scan runs and kept with its header position, since which entries
  // to print is known only once all positions are in.
  scanner.FOnItem = [&](TZipThread& sender, const TZipHeader& entry) {
    Listed listed{entry.HeaderPos, std::to_string(entry.HeaderPos) + '\t'};
    AppendEntryTimeText(listed.line, entry);
    listed.line += '\t';
    AppendListedName(listed.line, entry, sender.FCodePage);
    listed.line += '\n';
    entries.push_back(std::move(listed));
  };
  PosixArchiveFile& archiveFile = *locked.journaled().posix();
  const auto size = archiveFile.Size();
  // If the size cannot be had it counts as 0, and the scan is given an empty source.
  FileByteSource file = FileByteSource::Borrow(archiveFile.Descriptor(), size ? *size : 0);
  RestoredBytes source(file, restored);
  scanner.ExecuteOn(source);
  // An entry's range ends where the next header begins, so the entries must be in file order
  // whatever order the scan reported them in.
  std::sort(entries.begin(), entries.end(), [](const Listed& a, const Listed& b) { return a.pos < b.pos; });
  // A range belongs to the last header that begins at or before it.
  std::string lines;
  // With headers at 0, 500 and 900 and one restored range starting at 700, only the entry at 500
  // is listed, as 700 lies in 500 to 899. Several ranges under one header still give one line, and
  // the last entry's range has no upper end.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int64_t end = i + 1 < entries.size() ? entries[i + 1].pos : INT64_MAX;
    const auto first = std::lower_bound(starts.begin(), starts.end(), entries[i].pos);
    if (first != starts.end() && *first < end) lines += entries[i].line;
  }
  return lines;
}

}  // namespace

// Opens and locks the archive, plans the undo, works out the lines to show, then writes and
// commits unless it is a dry run. The lines go to stdout only at the end, so a failed or
// interrupted undo lists nothing there.
int RunUndo(const Arguments& args) {
  CommandLine words;
  bool dryRun = false;
  bool noJournal = false;
  std::vector<std::string> archives;
  words.AddFlag("--dry-run", dryRun);
  words.AddFlag("--no-journal", noJournal);
  words.AddOperands("archive", archives);
  const auto usage = words.Parse(args);
  if (words.helpAsked()) {
    std::fputs(MessageText(MessageId::UndoUsage), stdout);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  if (archives.size() != 1) {
    return UsageError(MessageText(archives.empty() ? MessageId::NoArchiveGiven : MessageId::MoreThanOneArchive));
  }
  const std::string& archive = archives.front();
  auto codePage = ArchiveCodePageFromEnvironment();
  if (!codePage) return UsageError(CodePageFailureText(codePage.error()));

  // Set up before the archive is opened, so that a signal during the write is seen by the
  // Received() test after ApplyUndo.
  InterruptSignals signals;
  UserUndoStore undo;
  if (!undo.get()) {
    std::fprintf(stderr, "%s\n", MessageText(MessageId::NoUndoRecord));
    return kExitNothingFound;
  }
  ChangeSetup setup;
  setup.journal = !noJournal;
  setup.write = !dryRun;
  setup.undo = undo.get();
  auto locked = LockedArchive::Open(archive, setup);
  if (!locked) return ReportCannotOpenForChange(locked.error(), archive, "");
  ReportRecovery(locked.value().recovery(), archive, "");
  JournaledArchive& journaled = locked.value().journaled();
  const auto plan = PlanUndo(journaled, *undo.get(), journaled.undoKey());
  if (!plan) {
    std::fprintf(stderr, "%s\n", UndoErrorText(plan.error()).c_str());
    return plan.error().kind == UndoError::NoRecord ? kExitNothingFound : kExitUsage;
  }
  // Must come before ApplyUndo: the lines are read through the overlay of old bytes, which gives a
  // dry run and a real one the same listing.
  const std::string lines = RestoredLines(locked.value(), archive, codePage.value(), plan->restored);
  if (!dryRun) {
    const auto done = ApplyUndo(journaled, *plan);
    // Tested before `done`, so an interrupt is reported as such, with the signal's own exit
    // status, whether or not ApplyUndo succeeded.
    if (InterruptSignals::Received() != 0) {
      const bool rolledBack = locked.value().RollBack().ok();
      std::fprintf(stderr, "%s\n", InterruptedText(rolledBack, JournalPathOf(archive)).c_str());
      return InterruptSignals::ExitStatus(InterruptSignals::Received());
    }
    if (!done) {
      (void)locked.value().RollBack();
      std::fprintf(stderr, "%s\n", UndoErrorText(done.error()).c_str());
      // Only a failed write returns kExitPartlyWritten; other errors of ApplyUndo return
      // kExitUsage.
      return done.error().kind == UndoError::WriteFailed ? kExitPartlyWritten : kExitUsage;
    }
    // Close gives the commit result, and the success output below is reached only if ReportCommit
    // accepts it.
    if (!ReportCommit(locked.value().Close(), archive, "")) return kExitPartlyWritten;
  }
  std::fputs(lines.c_str(), stdout);
  if (plan->times) std::fprintf(stderr, "%s\n", MessageText(MessageId::ArchiveTimesRestored));
  if (dryRun) std::fprintf(stderr, "%s\n", MessageText(MessageId::DryRun));
  return kExitOk;
}

}  // namespace velmor::cli
