// 元に戻す: the open archive's last change taken back from the record kept in the user's
// state folder, through the archive's journal like any change; and what an open found
// beside the archive, told once.

#include <QAction>
#include <QGuiApplication>

#include "change/locked_archive.h"
#include "text/archive_messages.h"
#include "text/journal_messages.h"
#include "ui/frm_velmor.h"
#include "ui/message_boxes.h"
#include "ui/utf8_text.h"
#include "write/listing_recovery.h"
#include "write/undo_change.h"
#include "write/undo_store.h"

namespace velmor::ui {

void TfrmVelmor::UpdateUndo() {
  if (!actUndo) return;
  bool kept = false;
  if (state_ == 3 && !FArchiveName.isEmpty()) {
    UserUndoStore store;
    kept = store.get() && HasUndoRecord(*store.get(), FArchiveName.toStdString());
  }
  actUndo->setEnabled(kept);
}

void TfrmVelmor::TellRecovery(const std::string& text) {
  if (!text.empty()) ShowInformation(this, Text(text));
}

void TfrmVelmor::actUndoExecute() {
  if (state_ != 3) return;
  if (!ConfirmWithOkCancel(this, QString::fromUtf8(kConfirmUndoText))) return;
  const std::filesystem::path path(FArchiveName.toStdString());
  UserUndoStore store;
  std::string problem = kNoUndoRecordText;
  std::string recovered;
  if (store.get()) {
    CheckArchiveOnDisk();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ChangeSetup setup;
    setup.undo = store.get();
    auto locked = LockedArchive::Open(path, setup);
    if (!locked) {
      problem = std::string(kCannotOpenText) + "\n" + ChangeOpenErrorText(locked.error());
    } else {
      recovered = RecoveryText(locked.value().recovery(), JournalPathOf(path));
      JournaledArchive& journaled = locked.value().journaled();
      const auto plan = PlanUndo(journaled, *store.get(), journaled.undoKey());
      const auto undone = plan ? ApplyUndo(journaled, *plan) : Result<Done, UndoFailure>(Failure{plan.error()});
      if (!undone) {
        (void)locked.value().RollBack();
        problem = UndoErrorText(undone.error());
      } else {
        problem = CommitText(locked.value().Close(), JournalPathOf(path));
      }
    }
    NoteOwnWrite();
    QGuiApplication::restoreOverrideCursor();
  }
  TellRecovery(recovered);
  if (!problem.empty()) {
    ShowWarning(this, Text(problem));
    UpdateUndo();
    return;
  }
  // The rows show the times the archive holds again.
  OpenArchive(FArchiveName);
}

}  // namespace velmor::ui
