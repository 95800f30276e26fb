// velmor-cli set-time: writes one picked time into the chosen entries of an archive, in
// place, and says for every entry what it now holds or why it was left alone.

#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "change/locked_archive.h"
#include "cli/archive_report.h"
#include "cli/archive_scan.h"
#include "cli/change_journal_report.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/interrupt_signals.h"
#include "cli/list_format.h"
#include "cli/output_buffer.h"
#include "cli/picked_time_option.h"
#include "core/code_page.h"
#include "text/archive_messages.h"
#include "text/entry_messages.h"
#include "text/journal_messages.h"
#include "text/messages.h"
#include "text/system_error_messages.h"
#include "write/entry_time_change.h"
#include "write/listing_recovery.h"

namespace velmor::cli {

namespace {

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
  std::fprintf(stderr, "velmor-cli set-time: %s\n\n%s", why.c_str(), MessageText(MessageId::SetTimeUsage));
  return kExitUsage;
}

std::optional<std::int64_t> ParsePosition(const std::string& text) {
  std::int64_t value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Fills `options`; an error text for bad usage, nullopt when all is well. `help` is set when
// --help or -h came, whatever else is wrong.
std::optional<std::string> ParseArguments(const Arguments& args, SetTimeOptions& options, bool& help,
                                          std::optional<PickedTime>& picked) {
  CommandLine words;
  std::vector<std::string> positionTexts;
  std::vector<std::string> operands;
  AddTimeOptions(words, options.time);
  const std::string positionNeeded = MessageText(MessageId::PositionNeeded);
  words.AddValues("--pos", positionTexts, positionNeeded);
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
    if (!pos) return positionNeeded;
    options.positions.push_back(*pos);
  }
  if (words.Count("--time") == 0 && !options.time.sourceDateEpoch) return MessageText(MessageId::TimeRequired);
  if (operands.empty()) return MessageText(MessageId::NoArchiveGiven);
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
    return FillMessage(MessageId::ArchiveTakenLast, {{"archive", options.archives.back()}});
  }
  if (kinds != 1) return MessageText(MessageId::OneKindOfChoice);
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
      if (!foundPositions_.contains(pos)) {
        return FillMessage(MessageId::NoEntryAtPosition, {{"position", std::to_string(pos)}});
      }
    }
    for (const std::string& name : names_) {
      if (!foundNames_.contains(name)) return FillMessage(MessageId::NoEntryNamed, {{"name", name}});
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
        problems += prefix_ + std::to_string(outcome.headerPos) + '\t' + name + '\t' +
                    MessageText(MessageId::KeptNotLater) + '\n';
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
      std::fprintf(stderr, "velmor-cli set-time: %s\n",
                   FillMessage(MessageId::CannotPrintResults, {{"reason", SystemErrorText(out_.error())}}).c_str());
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
    text = MessageText(MessageId::InterruptedWithoutJournal);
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
    std::fputs(MessageText(MessageId::SetTimeUsage), stdout);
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
  if (options.change.dryRun) std::fprintf(stderr, "%s\n", MessageText(MessageId::DryRun));
  return status;
}

}  // namespace velmor::cli
