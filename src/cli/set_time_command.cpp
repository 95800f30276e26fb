// velmor-cli set-time: writes one picked time into the chosen entries of an archive, in
// place, and says for every entry what it now holds or why it was left alone.

#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/archive_report.h"
#include "cli/archive_scan.h"
#include "cli/change_journal_report.h"
#include "cli/interrupt_signals.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/list_format.h"
#include "cli/output_buffer.h"
#include "cli/picked_time_option.h"
#include "core/code_page.h"
#include "text/archive_messages.h"
#include "text/entry_messages.h"
#include "text/journal_messages.h"
#include "write/listing_recovery.h"
#include "write/entry_time_change.h"
#include "write/locked_archive.h"

namespace velmor::cli {

namespace {

constexpr const char* kSetTimeUsage =
    "Usage: velmor-cli set-time (--time TIME | --source-date-epoch) [--utc] [--clamp]\n"
    "                           (--all ARCHIVE... | --pos N... ARCHIVE | NAME... ARCHIVE)\n"
    "                           [--dry-run] [--dos-only]\n"
    "\n"
    "Writes the time into the chosen entries, in place: the archive keeps its length and every\n"
    "byte but the time fields and the LZH checksums and CRCs that cover them.\n"
    "\n"
    "  --time TIME  \"YYYY/MM/DD hh:mm:ss\" in local time, or \"@SECONDS\": an instant in seconds\n"
    "               since 1970-01-01 00:00:00 UTC (as `date +%s` prints it)\n"
    "  --source-date-epoch\n"
    "               the instant in the SOURCE_DATE_EPOCH variable (whole seconds since 1970,\n"
    "               UTC); implies --utc\n"
    "  --utc        the MS-DOS fields (ZIP entries, LZH header levels 0 and 1) hold the UTC\n"
    "               date and time of the instant instead of the local one, so that the bytes\n"
    "               written do not depend on the zone; the Unix and NTFS fields (UT, UX, NTFS,\n"
    "               LZH level 2, 0x54, 0x41) hold the instant itself, with or without it\n"
    "  --clamp      write only entries whose time is later than the picked one; the others\n"
    "               are left as they are (their Unix or NTFS time counts where one is\n"
    "               written, else the MS-DOS time, read as UTC with --utc)\n"
    "  --all        every entry that `velmor-cli list` shows; may be given several archives,\n"
    "               each changed on its own\n"
    "  --pos N      the entry whose header lies at N (the first column of the listing);\n"
    "               may be given more than once\n"
    "  NAME         the entry listed with exactly this name; may be given more than once\n"
    "  --dry-run    check every entry and print what would be written, writing nothing\n"
    "  --dos-only   write only the MS-DOS time of ZIP entries and the LZH header fields,\n"
    "               leaving the extended time fields (UT, NTFS, UX, Unix) as they are\n"
    "  --no-journal write without the rollback journal (ARCHIVE.velmor-journal beside the\n"
    "               archive), for a folder that takes no new file: a crash may then leave\n"
    "               the archive half changed\n"
    "\n"
    "Every change goes through a rollback journal beside the archive: after a crash, a power cut,\n"
    "Ctrl-C or a hang-up the archive is as it was before the change, or as the change makes it.\n"
    "The last change of each archive can be taken back with `velmor-cli undo ARCHIVE`.\n"
    "\n"
    "Prints one line per entry written: position, the time now stored (as `list` shows it),\n"
    "name. Entries left unchanged, and entries written that keep a time field of their own\n"
    "(damaged, or of a kind that is not written), are listed on standard error with the reason.\n"
    "With several archives every line begins with the archive's name and a tab.\n"
    "Exit status: 0 every chosen entry fully written (or left alone by --clamp), 3 some were\n"
    "not (or the change was taken back after a failed sync, or the archive was replaced by\n"
    "another file meanwhile), 1 no entry in the archive, 2 bad usage, the archive cannot be\n"
    "opened, or a read of it failed (nothing more is written then). With several archives, the\n"
    "worst of theirs, in the order 0, 1, 3, 2. Stopped by a signal: the change is taken back and\n"
    "the status is 128 + the signal's number (130 for Ctrl-C).\n";

struct SetTimeOptions {
  TimeOptionWords time;
  bool all = false;
  std::vector<std::int64_t> positions;
  std::vector<std::string> names;
  ChangeOptions change;
  bool noJournal = false;
  std::vector<std::string> archives;
};

// The entries chosen and not yet written: the name of each as the listing prints it, and what
// the writer checks its header against. Kept from part to part, so that the strings of one
// part are reused by the next rather than allocated per entry.
class ChosenEntries {
 public:
  // The string to build the next entry's name in.
  std::string& NextName() {
    if (count_ == names_.size()) names_.emplace_back();
    names_[count_].clear();
    return names_[count_];
  }
  // Keeps the entry whose name NextName() just held.
  void Keep(const TZipHeader& entry) {
    if (count_ == listed_.entries.size()) listed_.entries.emplace_back();
    AssignListedEntry(listed_.entries[count_], entry);
    ++count_;
  }
  std::size_t size() const { return count_; }
  const std::string& name(std::size_t i) const { return names_[i]; }
  // The listed archive of the kept entries, for the writer.
  ListedArchive& Listing() {
    listed_.entries.resize(count_);
    return listed_;
  }
  void Clear() { count_ = 0; }

 private:
  std::vector<std::string> names_;
  ListedArchive listed_;
  std::size_t count_ = 0;
};

int UsageError(const std::string& why) {
  std::fprintf(stderr, "velmor-cli set-time: %s\n\n%s", why.c_str(), kSetTimeUsage);
  return kExitUsage;
}

std::optional<std::int64_t> ParsePosition(const std::string& text) {
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

constexpr const char* kPositionNeeded = "--pos needs a header position (a whole number of 0 or more)";

// Fills `options`; an error text for bad usage, nullopt when all is well. `help` is set when
// --help or -h came, whatever else is wrong.
std::optional<std::string> ParseArguments(const Arguments& args, SetTimeOptions& options, bool& help,
                                          std::optional<PickedTime>& picked) {
  CommandLine words;
  std::vector<std::string> positionTexts;
  std::vector<std::string> operands;
  AddTimeOptions(words, options.time);
  words.AddValues("--pos", positionTexts, kPositionNeeded);
  words.AddFlag("--all", options.all);
  words.AddFlag("--dry-run", options.change.dryRun);
  words.AddFlag("--dos-only", options.change.write.dosOnly);
  words.AddFlag("--clamp", options.change.write.clamp);
  words.AddFlag("--no-journal", options.noJournal);
  words.AddOperands("operands", operands);
  const auto usage = words.Parse(args);
  help = words.helpAsked();
  if (usage) return usage;
  for (const std::string& text : positionTexts) {
    const auto pos = ParsePosition(text);
    if (!pos) return kPositionNeeded;
    options.positions.push_back(*pos);
  }
  if (words.Count("--time") == 0 && !options.time.sourceDateEpoch) return "--time is required";
  if (operands.empty()) return "no archive given";
  if (options.all) {
    options.archives = std::move(operands);  // names choose entries of one archive only
  } else {
    options.archives.push_back(operands.back());
    operands.pop_back();
    options.names = std::move(operands);
  }
  const int kinds = (options.all ? 1 : 0) + (options.positions.empty() ? 0 : 1) + (options.names.empty() ? 0 : 1);
  // One operand and nothing chosen: most likely an entry's name with the archive forgotten.
  if (kinds == 0) {
    return "choose the entries with --all, --pos or their names, then name the archive last: '" +
           options.archives.back() + "' is taken for the archive";
  }
  if (kinds != 1) return "choose the entries with exactly one of --all, --pos or names";
  auto time = PickTime(words, options.time, std::getenv(kSourceDateEpochVariable));
  if (!time) return time.error();
  picked = *time;
  return std::nullopt;
}

// The exit status of several archives: the worst of theirs. No entry found is better than
// entries that could not be written, and both better than an archive not read through.
int WorseExit(int a, int b) {
  const auto rank = [](int code) {
    if (code >= 128) return 4;  // ended by a signal
    switch (code) {
      case kExitOk:
        return 0;
      case kExitNothingFound:
        return 1;
      case kExitPartlyWritten:
        return 2;
      default:
        return 3;
    }
  };
  return rank(b) > rank(a) ? b : a;
}

// Which listed entries are chosen. With --all every entry is, and is written while the scan
// goes on; by position or name only those asked for are kept, and none is written before the
// whole listing shows that every one asked for is there.
class Selection {
 public:
  explicit Selection(const SetTimeOptions& options)
      : all_(options.all),
        positions_(options.positions.begin(), options.positions.end()),
        names_(options.names.begin(), options.names.end()) {}

  bool all() const { return all_; }

  // Whether the entry is chosen; notes which wishes it answers.
  bool Take(std::int64_t pos, const std::string& name) {
    if (all_) return true;
    const bool byPos = positions_.contains(pos);
    const bool byName = names_.contains(name);
    if (byPos) foundPositions_.insert(pos);
    if (byName) foundNames_.insert(name);
    return byPos || byName;
  }

  // An error text when a position or a name matched no listed entry.
  std::optional<std::string> Missing() const {
    for (const std::int64_t pos : positions_) {
      if (!foundPositions_.contains(pos)) return "no entry is listed at position " + std::to_string(pos);
    }
    for (const std::string& name : names_) {
      if (!foundNames_.contains(name)) return "no entry is listed with the name '" + name + "'";
    }
    return std::nullopt;
  }

 private:
  bool all_;
  std::set<std::int64_t> positions_;
  std::set<std::string> names_;
  std::set<std::int64_t> foundPositions_;
  std::set<std::string> foundNames_;
};

// Writes chosen entries part by part and prints, for each part, a line per entry written on
// standard output and the entries left unchanged (or not fully changed) on standard error.
class ChangePrinter {
 public:
  // `prefix` begins every line printed: the archive's name and a tab when there are several.
  ChangePrinter(LockedArchive& archive, const PickedTime& picked, const ChangeOptions& options, std::string prefix)
      : archive_(archive), picked_(picked), options_(options), prefix_(std::move(prefix)), out_(STDOUT_FILENO) {}

  void Change(const TZipThread& scanner, ChosenEntries& chosen) {
    if (chosen.size() == 0) return;
    ListedArchive& target = chosen.Listing();
    if (!listingTaken_) {
      const ListedArchive listing = archive_.Listing(scanner);
      fileListed_ = listing.file;
      codePageListed_ = listing.codePage;
      listingTaken_ = true;
    }
    target.file = fileListed_;
    target.codePage = codePageListed_;
    const std::vector<EntryOutcome>& changed = archive_.ChangeSome(target, picked_, options_);
    Print(changed, chosen);
  }

  // Syncs, removes the journal and closes the archive; the exit status.
  int Finish(const std::string& archive) {
    if (!ReportCommit(archive_.Close(), archive, prefix_)) allWritten_ = false;
    return allWritten_ ? kExitOk : kExitPartlyWritten;
  }

 private:
  // The text of a stored time: every entry of a change holds one of a few, so the last is kept.
  const std::string& TimeText(TDateTime stored) {
    if (!timeTextSet_ || stored != timeOfText_) {
      timeText_ = FormatDateTimeText(stored);
      timeOfText_ = stored;
      timeTextSet_ = true;
    }
    return timeText_;
  }

  void AppendPosition(std::int64_t pos) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), pos).ptr;
    out_.Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }

  void Print(const std::vector<EntryOutcome>& changed, const ChosenEntries& chosen) {
    std::string problems;
    for (std::size_t i = 0; i < changed.size(); ++i) {
      const EntryOutcome& outcome = changed[i];
      const std::string& name = chosen.name(i);
      if (outcome.kept) {
        problems += prefix_ + std::to_string(outcome.headerPos) + '\t' + name + '\t' + kKeptNotLaterText + '\n';
      } else if (outcome.stored) {
        out_.Append(prefix_);
        AppendPosition(outcome.headerPos);
        out_.Append('\t');
        out_.Append(TimeText(*outcome.stored));
        out_.Append('\t');
        out_.Append(name);
        out_.Append('\n');
        if (!outcome.leftAlone.empty()) {
          allWritten_ = false;
          problems += prefix_ + std::to_string(outcome.headerPos) + '\t' + name + '\t' +
                      LeftAloneText(outcome.leftAlone) + '\n';
        }
      } else {
        allWritten_ = false;
        problems += prefix_ + std::to_string(outcome.headerPos) + '\t' + name + '\t' +
                    EntryErrorText(outcome.stored.error()) + '\n';
      }
    }
    // Standard output first, then the reasons, as for the whole archive at once.
    if (!out_.Flush() && !printFailed_) {
      printFailed_ = true;
      std::fprintf(stderr, "velmor-cli set-time: cannot print the results: %s\n", std::strerror(out_.error()));
      allWritten_ = false;
    }
    std::fputs(problems.c_str(), stderr);
  }

  LockedArchive& archive_;
  PickedTime picked_;
  ChangeOptions options_;
  std::string prefix_;
  OutputBuffer out_;
  bool listingTaken_ = false;
  std::optional<FileIdentity> fileListed_;
  CodePage codePageListed_ = CodePage::Default();
  std::string timeText_;
  TDateTime timeOfText_ = 0;
  bool timeTextSet_ = false;
  bool allWritten_ = true;
  bool printFailed_ = false;
};

// A signal came: what was written is taken back, and the status says which signal.
int Interrupted(LockedArchive& locked, const std::string& archive, const std::string& prefix) {
  std::string text;
  if (locked.journaled().journal() == nullptr) {
    // Written without a journal, as asked: what was written stays, and is said to.
    (void)locked.Close();
    text = kInterruptedWithoutJournalText;
  } else {
    text = InterruptedText(locked.RollBack().ok(), JournalPathOf(archive));
  }
  std::fprintf(stderr, "%s%s\n", prefix.c_str(), text.c_str());
  return InterruptSignals::ExitStatus(InterruptSignals::Received());
}

// Changes the chosen entries of one archive and prints what became of them; its exit status.
int ChangeArchive(const std::string& archive, const SetTimeOptions& options, const PickedTime& picked,
                  const CodePage& codePage, const std::string& prefix, UndoStore* undo) {
  // Opened and locked before the listing, written through the same open file: nothing can
  // come between what is listed and what is written.
  ChangeSetup setup;
  setup.journal = !options.noJournal;
  setup.write = !options.change.dryRun;
  setup.undo = undo;
  auto locked = LockedArchive::Open(archive, setup);
  if (!locked) return ReportCannotOpenForChange(locked.error(), archive, prefix);
  ReportRecovery(locked.value().recovery(), archive, prefix);

  // The entries as `list` shows them; the writer reads every header again from the file and
  // writes it only when it still carries the listed name and sizes. With --all they are
  // written in parts while the scan goes on, so that memory does not grow with the archive.
  constexpr std::size_t kPart = 4096;
  Selection selection(options);
  ChangePrinter printer(locked.value(), picked, options.change, prefix);
  ChosenEntries chosen;
  ArchiveScan* scanning = nullptr;
  ArchiveScan scan(archive, codePage, [&](TZipThread& sender, const TZipHeader& entry) {
    if (InterruptSignals::Received() != 0) {
      sender.RequestStop();
      return;
    }
    std::string& name = chosen.NextName();
    AppendListedName(name, entry, sender.FCodePage);
    if (!selection.Take(entry.HeaderPos, name)) return;
    chosen.Keep(entry);
    if (selection.all() && chosen.size() >= kPart) {
      scanning->MakeWay();
      printer.Change(sender, chosen);
      chosen.Clear();
    }
  });
  scanning = &scan;
  const ScanOutcome scanned = scan.Run(locked.value());
  if (InterruptSignals::Received() != 0) return Interrupted(locked.value(), archive, prefix);
  if (scanned.readError) {
    // Nothing more is written; parts written before the failure are put on the disk.
    printer.Finish(archive);
    return *ReportReadFailure(scanned, prefix);
  }
  if (const auto nothing = ReportNothingListed(scanned, prefix)) return *nothing;
  if (const auto missing = selection.Missing()) {
    std::fprintf(stderr, "velmor-cli set-time: %s\n", missing->c_str());
    return kExitUsage;
  }
  printer.Change(scan.scanner(), chosen);
  // The last moment a signal can take the change back: after it the change is committed.
  if (InterruptSignals::Received() != 0) return Interrupted(locked.value(), archive, prefix);
  return printer.Finish(archive);
}

}  // namespace

int RunSetTime(const Arguments& args) {
  // A reader that leaves (`| head`) must not end the program between two parts or two
  // archives: the failed print is reported, and every archive is still changed and flushed.
  std::signal(SIGPIPE, SIG_IGN);
  SetTimeOptions options;
  bool help = false;
  std::optional<PickedTime> picked;
  const auto usage = ParseArguments(args, options, help, picked);
  if (help) {
    std::fputs(kSetTimeUsage, stdout);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);

  auto codePage = ArchiveCodePageFromEnvironment();
  if (!codePage) {
    std::fprintf(stderr, "velmor-cli set-time: %s\n", CodePageFailureText(codePage.error()).c_str());
    return kExitUsage;
  }

  // Each archive on its own: one that fails does not keep the others from being changed. A
  // signal ends the command after the archive it came during has been taken back.
  InterruptSignals signals;
  UserUndoStore undo;
  const bool several = options.archives.size() > 1;
  int status = kExitOk;
  for (const std::string& archive : options.archives) {
    const std::string prefix = several ? archive + '\t' : "";
    status = WorseExit(status, ChangeArchive(archive, options, *picked, codePage.value(), prefix,
                                             options.change.dryRun ? nullptr : undo.get()));
    // A signal taken back the archive's change (128 + its number); one that came once the
    // change was being committed let it end: either way no further archive is begun.
    if (InterruptSignals::Received() != 0) return status;
  }
  if (options.change.dryRun) std::fprintf(stderr, "%s\n", kDryRunText);
  return status;
}

}  // namespace velmor::cli
