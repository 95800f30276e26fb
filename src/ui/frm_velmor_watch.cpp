// The open archive watched for changes made by other programs: the window says so in the
// status bar and offers to read the archive again (再読み込み, F5), keeping the ticks of the
// entries that are still there.

#include <QAction>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>

#include "ui/frm_velmor.h"
#include "ui/window_texts.h"

namespace velmor::ui {

namespace {

std::optional<FileStamp> StampOf(const QString& path) { return StampAt(path.toStdString().c_str()); }

}  // namespace

void TfrmVelmor::BuildWatcher() {
  FArchiveWatcher = new QFileSystemWatcher(this);
  // The folder too: a program that writes a new file and renames it over the archive ends the
  // watch of the old file, and a file deleted and made again is seen only there.
  connect(FArchiveWatcher, &QFileSystemWatcher::fileChanged, this, [this] { CheckArchiveOnDisk(); });
  connect(FArchiveWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { CheckArchiveOnDisk(); });
}

void TfrmVelmor::WatchArchive() {
  if (!FArchiveWatcher->files().isEmpty()) FArchiveWatcher->removePaths(FArchiveWatcher->files());
  if (!FArchiveWatcher->directories().isEmpty()) FArchiveWatcher->removePaths(FArchiveWatcher->directories());
  if (FArchiveName.isEmpty()) return;
  FArchiveWatcher->addPath(FArchiveName);
  FArchiveWatcher->addPath(QFileInfo(FArchiveName).absolutePath());
}

void TfrmVelmor::NoteOwnWrite() { archiveStamp_ = StampOf(FArchiveName); }

void TfrmVelmor::CheckArchiveOnDisk() {
  // While a scan runs the end of the scan compares; once told, the notice stays until a reading.
  if (FZipThread || FArchiveName.isEmpty() || changedOutside_) return;
  if (!FArchiveWatcher->files().contains(FArchiveName) && QFileInfo::exists(FArchiveName)) {
    FArchiveWatcher->addPath(FArchiveName);
  }
  const auto now = StampOf(FArchiveName);
  if (now == archiveStamp_) return;
  changedOutside_ = true;
  const QString notice = QString::fromUtf8(now ? kArchiveChangedStatus : kArchiveGoneStatus);
  StatusPanel1->setText(notice);
  StatusPanel1->setToolTip(notice);  // whole, should a narrow window cut the panel
}

void TfrmVelmor::actReloadExecute() {
  if (FZipThread || FArchiveName.isEmpty()) return;
  CheckedEntries ticked = CheckedEntries::Of(*model_);
  OpenArchive(FArchiveName);
  // A refused open leaves the list as it was, ticks and all.
  if (FZipThread && !ticked.empty()) reloadTicks_ = std::move(ticked);
}

}  // namespace velmor::ui
