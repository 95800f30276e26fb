// The window's creation, its UI states and what it does with the events of the platform:
// hints shown in the status bar, files dragged onto it, closing.

#include "ui/frm_velmor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimeEdit>
#include <QUrl>

#include "help/app_help.h"
#include "help/html_help_hook.h"
#include "ui/picker_time.h"
#include "ui/shell_icons.h"
#include "ui/window_texts.h"

namespace velmor::ui {

namespace {

constexpr int kOuterWidth = 496;
constexpr int kOuterHeight = 396;

// Both pickers blank: the special value's text, shown while the value is the minimum.
constexpr const char* kBlankText = " ";
constexpr const char* kDateFormat = "yyyy/MM/dd";
constexpr const char* kTimeFormat = "HH:mm:ss";
const QDate kFirstPickableDate(1980, 1, 1);
const QDate kLastPickableDate(2107, 12, 31);

}  // namespace

TfrmVelmor::TfrmVelmor(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmVelmor"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setWindowIcon(ApplicationIcon());
  setAcceptDrops(true);
  if (auto fromEnvironment = ArchiveCodePageFromEnvironment()) codePage_ = fromEnvironment.value();
  BuildActions();
  BuildMenus();
  BuildBars();
  BuildList();
  BuildStatusBar();
  BuildHelp();
  BuildWatcher();
  // The outer size, frame included, as far as the platform lets a window know its frame.
  resize(kOuterWidth, kOuterHeight);
  FormCreate(arguments);
  // The help component's load notification comes once the window is whole.
  HTMLHelp1->Loaded();
}

TfrmVelmor::~TfrmVelmor() {
  // The scan stops and its worker ends before the window's parts go: nothing reports to
  // a window that is gone.
  FZipThread.reset();
}

void TfrmVelmor::FormCreate(const QStringList& arguments) {
  // Help is offered only with a help file beside the program, looked for once.
  const QFileInfo program(help::TApplicationHelp::Instance().ExeName());
  const QString helpFile =
      program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".chm");
  mnuContents->setEnabled(QFileInfo(helpFile).isFile());
  SetState(1);
  SetPickersBlank();
  model_->Clear();
  // Only the last argument counts, and only when it names an existing file.
  if (arguments.size() > 1) {
    const QString& last = arguments.back();
    if (QFileInfo(last).isFile()) OpenArchive(QFileInfo(last).absoluteFilePath());
  }
}

void TfrmVelmor::SetState(int state) {
  struct Column {
    bool open, select, change, arcChange, datePicker, timePicker, list, progress;
  };
  static constexpr Column kStates[] = {
      {true, false, false, false, false, false, false, false},  // 1: nothing open
      {false, false, false, false, false, false, true, true},   // 2: scanning
      {true, true, true, true, true, true, true, false},        // 3: entries listed
  };
  if (state < 1 || state > 3) return;
  const Column& column = kStates[state - 1];
  state_ = state;
  actOpen->setEnabled(column.open);
  actSelect->setEnabled(column.select);
  actChange->setEnabled(column.change);
  actArcChange->setEnabled(column.arcChange);
  // Read again: an archive that was read, whatever the reading found, once no scan runs.
  actReload->setEnabled(state != 2 && !FArchiveName.isEmpty());
  UpdateUndo();
  DateTimePicker1->setEnabled(column.datePicker);
  DateTimePicker2->setEnabled(column.timePicker);
  ListView1->setEnabled(column.list);
  FProgressBar->setVisible(column.progress);
}

void TfrmVelmor::SetPickersBlank() {
  pickersBlank_ = true;
  DateTimePicker1->setSpecialValueText(QString::fromUtf8(kBlankText));
  DateTimePicker1->setMinimumDate(QDateTimeEdit().minimumDate());
  DateTimePicker1->setDate(DateTimePicker1->minimumDate());
  DateTimePicker2->setSpecialValueText(QString::fromUtf8(kBlankText));
  DateTimePicker2->setTime(DateTimePicker2->minimumTime());
}

bool TfrmVelmor::PickersBlank() const {
  return pickersBlank_ && !DateTimePicker1->specialValueText().isEmpty() &&
         DateTimePicker1->date() == DateTimePicker1->minimumDate() && !DateTimePicker2->specialValueText().isEmpty() &&
         DateTimePicker2->time() == DateTimePicker2->minimumTime();
}

void TfrmVelmor::LoadPickers(TDateTime value) {
  pickersBlank_ = false;
  DateTimePicker1->setSpecialValueText(QString());
  DateTimePicker1->setDateRange(kFirstPickableDate, kLastPickableDate);
  DateTimePicker2->setSpecialValueText(QString());
  const QDateTime loaded = ToQDateTime(value);
  // A time outside the pickers' range is held at its nearest end.
  QDate date = loaded.isValid() ? loaded.date() : kLastPickableDate;
  if (date < kFirstPickableDate) date = kFirstPickableDate;
  if (date > kLastPickableDate) date = kLastPickableDate;
  // The formats first: a date-only format set later would drop the time of day it holds.
  DateTimePicker1->setDisplayFormat(QString::fromLatin1(kDateFormat));
  DateTimePicker2->setDisplayFormat(QString::fromLatin1(kTimeFormat));
  SetPickerValue(*DateTimePicker1, QDateTime(date, loaded.isValid() ? loaded.time() : QTime(0, 0)));
  DateTimePicker2->setTime(loaded.isValid() ? loaded.time() : QTime(0, 0));
}

void TfrmVelmor::SetStatusText(const QString& text) {
  statusText_ = text;
  StatusPanel0->setText(text);
}

void TfrmVelmor::actExitExecute() { close(); }

bool TfrmVelmor::event(QEvent* event) {
  // The hint of the command under the mouse pointer shows in panel 0; the panel's own text
  // comes back when the pointer leaves.
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    StatusPanel0->setText(tip.isEmpty() ? statusText_ : tip);
    return true;
  }
  return QMainWindow::event(event);
}

void TfrmVelmor::closeEvent(QCloseEvent* event) {
  // No question is asked; a running scan is stopped and its worker waited for.
  FZipThread.reset();
  QMainWindow::closeEvent(event);
}

void TfrmVelmor::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmVelmor::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  event->acceptProposedAction();
  WMDropFiles(paths);
}

}  // namespace velmor::ui
