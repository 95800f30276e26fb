// velmor-cli set-time: writes one picked time into the chosen entries of an archive, in
// place, and says for every entry what it now holds or why it was left alone.

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/archive_report.h"
#include "cli/archive_scan.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/list_format.h"
#include "cli/output_buffer.h"
#include "cli/picked_time_option.h"
#include "core/code_page.h"
#include "text/archive_messages.h"
#include "text/entry_messages.h"
#include "write/entry_time_change.h"
#include "write/locked_archive.h"

namespace velmor::cli {

namespace {

constexpr const char* kSetTimeUsage =
    "Usage: velmor-cli set-time --time \"YYYY/MM/DD hh:mm:ss\" (--all | --pos N... | NAME...)\n"
    "                           [--dry-run] [--dos-only] ARCHIVE\n"
    "\n"
    "Writes the time (local time) into the chosen entries, in place: the archive keeps its\n"
    "length and every byte but the time fields and the LZH checksums and CRCs that cover them.\n"
    "\n"
    "  --all        every entry that `velmor-cli list` shows\n"
    "  --pos N      the entry whose header lies at N (the first column of the listing);\n"
    "               may be given more than once\n"
    "  NAME         the entry listed with exactly this name; may be given more than once\n"
    "  --dry-run    check every entry and print what would be written, writing nothing\n"
    "  --dos-only   write only the MS-DOS time of ZIP entries and the LZH header fields,\n"
    "               leaving the extended time fields (UT, NTFS, UX, Unix) as they are\n"
    "\n"
    "Prints one line per entry written: position, the time now stored, name. Entries left\n"
    "unchanged, and entries written that keep a time field of their own (damaged, or of a\n"
    "kind that is not written), are listed on standard error with the reason.\n"
    "Exit status: 0 every chosen entry fully written, 3 some were not, 1 no entry in the\n"
    "archive, 2 bad usage or the archive cannot be opened.\n";

struct SetTimeOptions {
  std::string timeText;
  bool all = false;
  std::vector<std::int64_t> positions;
  std::vector<std::string> names;
  ChangeOptions change;
  std::string archive;
};

struct ListedRow {
  std::int64_t pos = 0;
  std::string name;  // as the listing prints it
  ListedEntry entry;  // what the writer checks the header against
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
std::optional<std::string> ParseArguments(const Arguments& args, SetTimeOptions& options, bool& help) {
  CommandLine words;
  std::string timeText;
  std::vector<std::string> positionTexts;
  std::vector<std::string> operands;
  words.AddValue("--time", timeText, "--time needs a value");
  words.AddValues("--pos", positionTexts, kPositionNeeded);
  words.AddFlag("--all", options.all);
  words.AddFlag("--dry-run", options.change.dryRun);
  words.AddFlag("--dos-only", options.change.write.dosOnly);
  words.AddOperands("operands", operands);
  const auto usage = words.Parse(args);
  help = words.helpAsked();
  if (usage) return usage;
  for (const std::string& text : positionTexts) {
    const auto pos = ParsePosition(text);
    if (!pos) return kPositionNeeded;
    options.positions.push_back(*pos);
  }
  if (words.Count("--time") == 0) return "--time is required";
  options.timeText = std::move(timeText);
  if (operands.empty()) return "no archive given";
  options.archive = operands.back();
  operands.pop_back();
  options.names = std::move(operands);
  const int kinds = (options.all ? 1 : 0) + (options.positions.empty() ? 0 : 1) + (options.names.empty() ? 0 : 1);
  if (kinds != 1) return "choose the entries with exactly one of --all, --pos or names";
  return std::nullopt;
}

// The entries chosen, in scan order; an error text when a position or a name matches none.
Result<std::vector<ListedRow>, std::string> Choose(const std::vector<ListedRow>& listed,
                                                   const SetTimeOptions& options) {
  if (options.all) return listed;
  std::vector<ListedRow> chosen;
  std::set<std::int64_t> wantedPositions(options.positions.begin(), options.positions.end());
  std::set<std::string> wantedNames(options.names.begin(), options.names.end());
  std::set<std::int64_t> foundPositions;
  std::set<std::string> foundNames;
  for (const ListedRow& entry : listed) {
    const bool byPos = wantedPositions.contains(entry.pos);
    const bool byName = wantedNames.contains(entry.name);
    if (byPos) foundPositions.insert(entry.pos);
    if (byName) foundNames.insert(entry.name);
    if (byPos || byName) chosen.push_back(entry);
  }
  for (const std::int64_t pos : wantedPositions) {
    if (!foundPositions.contains(pos)) return Failure{"no entry is listed at position " + std::to_string(pos)};
  }
  for (const std::string& name : wantedNames) {
    if (!foundNames.contains(name)) return Failure{"no entry is listed with the name '" + name + "'"};
  }
  return chosen;
}

}  // namespace

int RunSetTime(const Arguments& args) {
  SetTimeOptions options;
  bool help = false;
  const auto usage = ParseArguments(args, options, help);
  if (help) {
    std::fputs(kSetTimeUsage, stdout);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  const auto picked = ParsePickedTimeOption(options.timeText);
  if (!picked) return UsageError(picked.error());

  auto codePage = ArchiveCodePageFromEnvironment();
  if (!codePage) {
    std::fprintf(stderr, "velmor-cli set-time: %s=%s cannot be used as a code page\n", kCodePageVariable,
                 codePage.error().name.c_str());
    return kExitUsage;
  }

  // Opened and locked before the listing, written through the same open file: nothing can
  // come between what is listed and what is written.
  auto locked = LockedArchive::Open(options.archive);
  if (!locked) return ReportCannotOpen(FileErrorText(locked.error()));

  // The entries as `list` shows them; the writer reads every header again from the file and
  // writes it only when it still carries the listed name and sizes.
  std::vector<ListedRow> listed;
  ArchiveScan scan(options.archive, codePage.value(), [&](TZipThread& sender, const TZipHeader& entry) {
    ListedRow row{entry.HeaderPos, {}, ListedEntryOf(entry)};
    AppendListedName(row.name, entry, sender.FCodePage);
    listed.push_back(std::move(row));
  });
  if (const auto nothing = ReportNothingListed(scan.Run(locked.value()))) return *nothing;
  const auto chosen = Choose(listed, options);
  if (!chosen) {
    std::fprintf(stderr, "velmor-cli set-time: %s\n", chosen.error().c_str());
    return kExitUsage;
  }

  ListedArchive target = locked.value().Listing(scan.scanner());
  target.entries.reserve(chosen->size());
  for (const ListedRow& row : *chosen) target.entries.push_back(row.entry);
  const ChangeReport changed = locked.value().Change(target, *picked, options.change);

  OutputBuffer out(STDOUT_FILENO);
  std::string problems;
  bool allWritten = true;
  std::string line;
  for (std::size_t i = 0; i < changed.entries.size(); ++i) {
    const EntryOutcome& outcome = changed.entries[i];
    const std::string& name = (*chosen)[i].name;
    line = std::to_string(outcome.headerPos) + '\t';
    if (outcome.stored) {
      line += FormatDateTimeText(*outcome.stored) + '\t' + name + '\n';
      out.Append(line);
      if (!outcome.leftAlone.empty()) {
        allWritten = false;
        problems += std::to_string(outcome.headerPos) + '\t' + name + '\t' + LeftAloneText(outcome.leftAlone) + '\n';
      }
    } else {
      allWritten = false;
      problems += line + name + '\t' + EntryErrorText(outcome.stored.error()) + '\n';
    }
  }
  if (!out.Flush()) {
    std::fprintf(stderr, "velmor-cli set-time: cannot print the results: %s\n", std::strerror(out.error()));
    allWritten = false;
  }
  std::fputs(problems.c_str(), stderr);
  if (changed.flushError) {
    std::fprintf(stderr, "%s\n", FlushErrorText(*changed.flushError).c_str());
    allWritten = false;
  }
  return allWritten ? kExitOk : kExitPartlyWritten;
}

}  // namespace velmor::cli
