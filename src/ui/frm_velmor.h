#pragma once
// TfrmVelmor: the program's one window. Its handlers keep the names of the components and
// events they serve (actOpenExecute, ListView1Compare...) and only delegate: the scanner
// lists, the writer writes, the text library words the messages.

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/code_page.h"
#include "core/file_stamp.h"
#include "scan/zip_thread.h"
#include "ui/checked_entries.h"
#include "ui/entry_list_model.h"
#include "ui/scan_runner.h"

class QAction;
class QDateEdit;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTableView;
class QTimeEdit;
class QToolBar;

namespace velmor::help {
class THTMLHelp;
}

namespace velmor::ui {

class TfrmVelmor : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window and runs FormCreate with the program's arguments (the first being
  // the program itself, as QCoreApplication::arguments() gives them).
  explicit TfrmVelmor(const QStringList& arguments, QWidget* parent = nullptr);
  ~TfrmVelmor() override;

  // --- components ---
  QToolBar* ToolBar1 = nullptr;
  QToolBar* CoolBand2 = nullptr;  // the band "更新日時 :" with Panel1
  QWidget* Panel1 = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QTimeEdit* DateTimePicker2 = nullptr;
  QTableView* ListView1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanel0 = nullptr;
  QLabel* StatusPanel1 = nullptr;
  QList<QIcon> ImageList1;
  QAction* actOpen = nullptr;
  QAction* actExit = nullptr;
  QAction* actSelect = nullptr;
  QAction* actChange = nullptr;
  QAction* actArcChange = nullptr;
  QAction* actUndo = nullptr;
  QAction* actReload = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuEdit = nullptr;
  QMenu* mnuRefresh = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuContents = nullptr;
  QAction* mnuAbout = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* SelectAll1 = nullptr;
  help::THTMLHelp* HTMLHelp1 = nullptr;

  // --- fields ---
  QString FArchiveName;
  std::unique_ptr<ScanRunner> FZipThread;
  QStringList FIconKeys;
  QProgressBar* FProgressBar = nullptr;
  QFileSystemWatcher* FArchiveWatcher = nullptr;

  EntryListModel& Rows() { return *model_; }
  int State() const { return state_; }
  QString StatusText() const { return statusText_; }
  // The pickers show nothing (a blank display format).
  bool PickersBlank() const;

  // --- handlers ---
  void FormCreate(const QStringList& arguments);
  void SetState(int state);
  void OpenArchive(const QString& path);
  // One entry's row, built on the scan's worker: gives it its picture, the icon being looked up
  // once per kind of entry. The batch it came in goes into the list once all its rows had theirs.
  // `iconKey` is the row's kind's icon key when the row is the first of its kind.
  void ZipItem(TZipThread& sender, ListRow& row, std::string_view iconKey);
  void ZipProgress(TZipThread& sender, int percent);
  void ZipTerminate(TZipThread& sender, const ScanResult& result);
  // Files dropped from a file manager, in the order it gives them.
  void WMDropFiles(const QStringList& paths);
  void actOpenExecute();
  void actExitExecute();
  void actSelectExecute();
  void actChangeExecute();
  void actArcChangeExecute();
  // 元に戻す: the open archive's last change taken back, then the archive listed again.
  void actUndoExecute();
  // 再読み込み: the open archive read again, the entries still there keeping their ticks.
  void actReloadExecute();
  void ListView1ColumnClick(int column);
  // Negative when item1 goes before item2, by the column and direction of the last header
  // click ("Col" and "Ord" on ListView1) and the column's alignment at this moment.
  int ListView1Compare(const ListRow& item1, const ListRow& item2) const;
  void ListView1SelectItem(int row);
  void mnuContentsClick();
  // バージョン情報: the program's version and the archive last opened, in an information box.
  void mnuAboutClick();

 signals:
  // After ZipTerminate has run: the scan's end, for whoever waits for it.
  void ScanEnded();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildBars();
  void BuildList();
  void BuildStatusBar();
  void BuildHelp();
  void BuildWatcher();
  // Watches the file last listed, and its folder, for changes by other programs.
  void WatchArchive();
  // After the window's own write: the file as it now is is no change by another program.
  void NoteOwnWrite();
  // Tells, once, that the archive on disk is no longer what the list shows.
  void CheckArchiveOnDisk();
  void SetPickersBlank();
  void FocusFirstRow();
  void LoadPickers(TDateTime value);
  void SetStatusText(const QString& text);
  void HandleBatch(ScanRunner* sender, ScanBatch& batch);
  void HandleEnd(ScanRunner* sender, const ScanResult& result);
  TDateTime CombinePickersIntoDate();
  QString ConfirmationText(const char* question, TDateTime picked) const;
  // 元に戻す is enabled while the open archive has a change kept to be undone.
  void UpdateUndo();
  // Tells the user, once, what an open found beside the archive (an interrupted change undone...).
  void TellRecovery(const std::string& text);

  EntryListModel* model_ = nullptr;
  CodePage codePage_ = CodePage::Default();
  std::optional<FileIdentity> listedFile_;  // the file the last scan read
  std::optional<FileStamp> archiveStamp_;   // the archive as the list and the window's own writes left it
  bool changedOutside_ = false;
  std::optional<CheckedEntries> reloadTicks_;  // ticks to give the rows of a reading again
  int state_ = 0;
  bool pickersBlank_ = false;
  int sortColumn_ = 0;  // "Col" and "Ord" as the sort running reads them
  int sortOrder_ = 0;
  QString statusText_;
};

}  // namespace velmor::ui
