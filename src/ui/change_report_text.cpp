/*
 * Sorts the outcomes of a change into failed and partly changed entries, counts each kind, and
 * writes the totals first, then any flush error, then one line per entry. The totals cover every
 * such entry, including those cut from the list.
 */
#include "ui/change_report_text.h"

#include "core/entry_row.h"
#include "text/archive_messages.h"
#include "text/entry_messages.h"
#include "ui/window_texts.h"

namespace velmor::ui {

namespace {

// The test of stored comes first because error() may be read only when there is no value.
bool MayBeDamaged(const EntryOutcome& outcome) {
  return !outcome.stored && outcome.stored.error().kind == EntryWriteError::HalfWritten;
}

}  // namespace

std::string ChangeReportText(const std::vector<EntryOutcome>& outcomes, const std::vector<std::string>& names,
                             const std::optional<FileFailure>& flushError) {
  std::size_t notChanged = 0;
  std::size_t partly = 0;
  // Possibly damaged entries first, so that no "…" can hide one.
  std::vector<std::string> damaged;
  std::vector<std::string> others;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const EntryOutcome& outcome = outcomes[i];
    // With fewer names than outcomes, the reason is still reported, after an empty name.
    const std::string& name = i < names.size() ? names[i] : std::string();
    if (!outcome.stored) {
      ++notChanged;
      (MayBeDamaged(outcome) ? damaged : others).push_back(name + " : " + EntryErrorText(outcome.stored.error()));
    } else if (!outcome.leftAlone.empty()) {
      ++partly;
      others.push_back(name + " : " + LeftAloneText(outcome.leftAlone));
    }
  }
  std::string text;
  if (notChanged > 0) text += SizeText(static_cast<std::uint32_t>(notChanged)) + kEntriesNotChangedSuffix + "\n";
  if (partly > 0) text += SizeText(static_cast<std::uint32_t>(partly)) + kEntriesPartlyChangedSuffix + "\n";
  if (flushError) text += FlushErrorText(*flushError) + "\n";
  std::vector<std::string> lines = std::move(damaged);
  lines.insert(lines.end(), others.begin(), others.end());
  // Each line starts with a line break, which after the break ending the totals leaves one blank
  // line between the two parts.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With 21 lines, 20 are shown and the closing mark takes the place of the last.
    if (i == kMaxReportLines) {
      text += "\n";
      text += kMoreLines;
      break;
    }
    text += "\n" + lines[i];
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace velmor::ui
