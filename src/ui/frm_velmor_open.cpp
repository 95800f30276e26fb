// Opening an archive and filling the list: the open dialog, dropped files, the open test,
// and the scanner's three notifications.

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>
#include <QTimeEdit>

#include "core/entry_row.h"
#include "text/archive_messages.h"
#include "text/journal_messages.h"
#include "ui/archive_open_test.h"
#include "ui/frm_velmor.h"
#include "ui/message_boxes.h"
#include "ui/shell_icons.h"
#include "ui/utf8_text.h"
#include "ui/window_texts.h"
#include "write/listing_recovery.h"

namespace velmor::ui {

namespace {

std::filesystem::path PathOf(const QString& path) { return std::filesystem::path(path.toStdString()); }

}  // namespace

void TfrmVelmor::actOpenExecute() {
  // The file-type box shows the filter's words only; the patterns still choose the files.
  const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8(kOpenFilter), nullptr,
                                                    QFileDialog::HideNameFilterDetails);
  if (!path.isEmpty()) OpenArchive(path);
}

void TfrmVelmor::WMDropFiles(const QStringList& paths) {
  raise();
  activateWindow();
  // The first existing file in the drop's order is opened; once a scan runs, the rest wait.
  for (const QString& path : paths) {
    if (FZipThread) return;
    const QFileInfo file(path);
    if (file.isFile()) OpenArchive(file.absoluteFilePath());
  }
}

void TfrmVelmor::OpenArchive(const QString& path) {
  if (FZipThread) return;
  if (const auto failed = TestOpenForWriting(PathOf(path))) {
    ShowWarning(this, QString::fromUtf8(kCannotOpenText) + QLatin1Char('\n') + Text(FileErrorText(*failed)));
    return;
  }
  // A change a crash interrupted is taken back before the archive is read.
  const ListingRecovery recovered = RecoverBeforeListing(PathOf(path));
  if (recovered.report.kind == RecoveryKind::Failed) {
    ShowWarning(this, QString::fromUtf8(kCannotOpenText) + QLatin1Char('\n') +
                          Text(RecoveryText(recovered.report, recovered.journalPath)));
    return;
  }
  TellRecovery(RecoveryText(recovered.report, recovered.journalPath));
  FArchiveName = path;
  // The file as this scan starts: a change made while it runs is told at its end.
  archiveStamp_ = StampAt(PathOf(path).c_str());
  changedOutside_ = false;
  reloadTicks_.reset();
  StatusPanel1->clear();
  StatusPanel1->setToolTip(QString());
  FIconKeys.clear();
  SetPickersBlank();
  model_->Clear();
  listedFile_.reset();
  SetState(2);
  FProgressBar->setValue(0);
  ScanRunner::Handlers handlers;
  handlers.batch = [this](ScanRunner* sender, ScanBatch& batch) { HandleBatch(sender, batch); };
  handlers.end = [this](ScanRunner* sender, const ScanResult& result) { HandleEnd(sender, result); };
  FZipThread = std::make_unique<ScanRunner>(path.toStdString(), codePage_, this, std::move(handlers));
}

void TfrmVelmor::HandleBatch(ScanRunner* sender, ScanBatch& batch) {
  if (!FZipThread || sender != FZipThread.get()) return;  // a scan that was stopped
  TZipThread& scanner = FZipThread->scanner();
  // The progress bar repaints at once on every new value: once for the batch is enough.
  FProgressBar->setUpdatesEnabled(false);
  std::size_t nextProgress = 0;
  std::size_t nextKind = 0;
  for (std::size_t i = 0; i <= batch.rows.size(); ++i) {
    while (nextProgress < batch.progress.size() && batch.progress[nextProgress].afterRows == i) {
      ZipProgress(scanner, batch.progress[nextProgress++].percent);
    }
    if (i < batch.rows.size()) {
      // The first row of a new kind comes with its key, in the order of the kinds' numbers.
      const bool firstOfKind = batch.rows[i].picture == model_->Pictures().size() && nextKind < batch.kindKeys.size();
      ZipItem(scanner, batch.rows[i], firstOfKind ? std::string_view(batch.kindKeys[nextKind++]) : std::string_view());
      if (reloadTicks_) reloadTicks_->Mark(batch.rows[i]);
    }
  }
  FProgressBar->setUpdatesEnabled(true);
  // The batch's rows go into the list together: one insertion, not one per row.
  model_->Append(std::move(batch.rows));
}

void TfrmVelmor::HandleEnd(ScanRunner* sender, const ScanResult& result) {
  if (!FZipThread || sender != FZipThread.get()) return;
  ZipTerminate(FZipThread->scanner(), result);
}

void TfrmVelmor::ZipItem(TZipThread&, ListRow& row, std::string_view iconKey) {
  // One picture per kind of entry and scan, whatever the letter case of its extension: the
  // worker numbered the kinds in the order they came, so a new number is the next picture.
  if (row.picture == model_->Pictures().size()) {
    const QString key = Text(iconKey);
    FIconKeys.append(key);
    model_->Pictures().append(GetShellIcon(key, iconKey == "/"));
  }
}

void TfrmVelmor::ZipProgress(TZipThread&, int percent) {
  if (percent < 0) {
    FProgressBar->hide();
    return;
  }
  FProgressBar->setValue(std::clamp(percent, FProgressBar->minimum(), FProgressBar->maximum()));
}

void TfrmVelmor::ZipTerminate(TZipThread& sender, const ScanResult& result) {
  const QString path = QString::fromStdString(sender.FFileName);
  setWindowTitle(QString::fromUtf8(kApplicationTitle) + QString::fromUtf8(kCaptionSeparator) +
                 QFileInfo(path).fileName());
  // The file was tested before the scan; it may have gone since.
  std::string failure;
  if (!result) {
    failure = std::string(kCannotOpenText) + "\n" + ScanFailureText(result.error());
  } else {
    listedFile_ = result->file;
    if (result->readError) failure = std::string(kReadFailedText) + "\n" + ReadFailureText(*result->readError);
    // Records the end of the file cuts off are not listed: the file was cut short.
    if (!result->readError && result->recordsCutOff != 0) failure = kRecordsCutOffText;
  }
  const int rows = model_->rowCount();
  if (rows == 0) {
    SetState(1);
    if (failure.empty()) {
      failure = kNoEntriesText;
    } else if (failure == kRecordsCutOffText) {
      failure += std::string("\n") + kNoEntriesText;
    }
  } else {
    LoadPickers(ArchiveLastWriteTime(PathOf(path)));
    SetState(3);
    FocusFirstRow();
  }
  // The worker has sent its last notification and is ending: joining it costs nothing.
  FZipThread.reset();
  reloadTicks_.reset();
  WatchArchive();
  CheckArchiveOnDisk();
  // The warning comes first; the count follows once it is read.
  if (!failure.empty()) ShowWarning(this, Text(failure));
  SetStatusText(rows == 0 ? QString::fromUtf8(kNothingFoundStatus)
                          : Text(SizeText(static_cast<std::uint32_t>(rows)) + kFoundStatusSuffix));
  emit ScanEnded();
}

void TfrmVelmor::FocusFirstRow() {
  // The arrow keys then move through the rows instead of changing the picked year. The first
  // row is current but neither selected nor ticked: the pickers keep the archive's own time.
  ListView1->setFocus(Qt::OtherFocusReason);
  ListView1->selectionModel()->setCurrentIndex(model_->index(0, EntryListModel::kNameColumn),
                                               QItemSelectionModel::NoUpdate);
}

}  // namespace velmor::ui
