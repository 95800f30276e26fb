// The two change commands: the picked time into the checked entries, and onto the archive
// file itself. Both ask first, and both tell the user what did not go through.

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QTableView>
#include <QTimeEdit>

#include <algorithm>
#include <unordered_map>

#include "core/calendar.h"
#include "text/archive_messages.h"
#include "text/journal_messages.h"
#include "ui/change_report_text.h"
#include "ui/frm_velmor.h"
#include "ui/message_boxes.h"
#include "ui/picker_time.h"
#include "ui/utf8_text.h"
#include "ui/window_texts.h"
#include "write/archive_file_time.h"
#include "write/entry_time_change.h"
#include "write/listing_recovery.h"
#include "write/undo_store.h"

namespace velmor::ui {

namespace {

// The wait cursor for as long as a command works.
class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

bool FailedToOpen(const FileFailure& error) { return error.op == FileOp::Open || error.op == FileOp::Lock; }

}  // namespace

TDateTime TfrmVelmor::CombinePickersIntoDate() {
  // The date picker keeps its date and takes the time picker's time of day, and keeps the
  // combined value whether or not the user goes on.
  const QDate date = DateTimePicker1->date();
  const QTime time = DateTimePicker2->time();
  SetPickerValue(*DateTimePicker1, QDateTime(date, time));
  return CombinePickers(date, time);
}

QString TfrmVelmor::ConfirmationText(const char* question, TDateTime picked) const {
  return Text(std::string(question) + "\n" + kConfirmTimeOpen + FormatDateTimeText(picked) + kConfirmTimeClose);
}

void TfrmVelmor::actChangeExecute() {
  if (model_->CheckedCount() == 0) {
    ShowInformation(this, QString::fromUtf8(kNothingCheckedText));
    ListView1->setFocus();
    return;
  }
  const TDateTime picked = CombinePickersIntoDate();
  if (!ConfirmWithOkCancel(this, ConfirmationText(kConfirmEntriesText, picked))) return;

  // The checked rows in display order; the writer checks each header against what the
  // listing saw before it writes.
  const EntryListModel& rows = *model_;
  std::vector<int> checked;
  for (int i = 0; i < rows.rowCount(); ++i) {
    if (rows.Row(i).checked) checked.push_back(i);
  }
  // The writer is handed the entries in file order, where its reads run ahead instead of
  // jumping back and forth after a sort; outcomes come back to the rows they belong to.
  std::vector<int> byPosition = checked;
  std::stable_sort(byPosition.begin(), byPosition.end(),
                   [&rows](int a, int b) { return rows.Row(a).listed.headerPos < rows.Row(b).listed.headerPos; });
  ListedArchive listed;
  listed.file = listedFile_;
  listed.codePage = codePage_;
  listed.entries.reserve(byPosition.size());
  for (const int row : byPosition) listed.entries.push_back(rows.Row(row).listed);

  std::string problem;
  std::string recovered;
  // A change by another program not told yet is told before this one hides it.
  CheckArchiveOnDisk();
  {
    BusyCursor busy;
    const std::filesystem::path path(FArchiveName.toStdString());
    UserUndoStore undo;
    ChangeSetup setup;
    setup.undo = undo.get();
    const auto changed = ChangeEntryTimes(path, listed, picked, {}, setup);
    if (!changed) {
      problem = std::string(kCannotOpenText) + "\n" + ChangeOpenErrorText(changed.error());
    } else {
      const ChangeReport& report = changed.value();
      std::vector<std::pair<int, std::string>> stored;
      // The writer gives one outcome per entry handed to it, in the order handed.
      std::unordered_map<int, std::size_t> reportIndex;
      for (std::size_t i = 0; i < report.entries.size() && i < byPosition.size(); ++i) {
        const EntryOutcome& outcome = report.entries[i];
        if (outcome.stored) stored.emplace_back(byPosition[i], FormatDateTimeText(*outcome.stored));
        reportIndex.emplace(byPosition[i], i);
      }
      // A change taken back after a failed sync stored nothing: the rows keep their times.
      if (!report.commit.rolledBack) model_->SetTimeTexts(std::move(stored));
      // Reported in display order, as the user sees the rows.
      std::vector<EntryOutcome> outcomes;
      std::vector<std::string> names;
      outcomes.reserve(checked.size());
      names.reserve(checked.size());
      for (const int row : checked) {
        const auto found = reportIndex.find(row);
        if (found == reportIndex.end()) continue;
        outcomes.push_back(report.entries[found->second]);
        names.emplace_back(rows.Row(row).Caption());
      }
      problem = ChangeReportText(outcomes, names, std::nullopt);
      const std::string ending = CommitText(report.commit, JournalPathOf(path));
      if (!ending.empty()) problem += (problem.empty() ? "" : "\n") + ending;
      recovered = RecoveryText(report.recovery, JournalPathOf(path));
    }
  }
  NoteOwnWrite();
  TellRecovery(recovered);
  if (!problem.empty()) ShowWarning(this, Text(problem));
  UpdateUndo();
}

void TfrmVelmor::actArcChangeExecute() {
  const TDateTime picked = CombinePickersIntoDate();
  if (!ConfirmWithOkCancel(this, ConfirmationText(kConfirmArchiveText, picked))) return;
  const std::filesystem::path path(FArchiveName.toStdString());
  UserUndoStore undo;
  ChangeSetup setup;
  setup.undo = undo.get();
  CheckArchiveOnDisk();
  const auto set = SetArchiveFileTime(path, picked, setup);
  NoteOwnWrite();
  UpdateUndo();
  if (set) {
    TellRecovery(RecoveryText(set->recovery, JournalPathOf(path)));
    CommitReport ending;
    ending.replaced = set->replaced;
    if (set->replaced) ShowWarning(this, Text(CommitText(ending, JournalPathOf(path))));
    return;
  }
  const ArchiveTimeFailure& failure = set.error();
  if (failure.commit.flushError || failure.commit.journalKept) {
    ShowWarning(this,
                Text(std::string(kArchiveTimeNotSetText) + "\n" + CommitText(failure.commit, JournalPathOf(path))));
    return;
  }
  const bool notOpened = failure.kind == ArchiveTimeError::FileFailed &&
                         (FailedToOpen(failure.file) || failure.file.journal != JournalProblem::None);
  ShowWarning(this, Text(std::string(notOpened ? kCannotOpenText : kArchiveTimeNotSetText) + "\n" +
                         ArchiveTimeErrorText(failure)));
}

}  // namespace velmor::ui
