// The window as it is built and its three UI states: at start, while a scan runs, and after
// a scan with and without entries; the command line; the progress bar.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>

#include "support/tool_archives.h"
#include "ui/shell_icons.h"
#include "ui/window_texts.h"
#include "window_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using ui::TfrmVelmor;

// The expected values are literals, so a caption, size or order changed in the form has to be
// changed here as well. List sizes are checked with ASSERT because the lines after them index into
// the lists.
TEST(WindowLayout, CaptionsHintsMenusAndColumnsAsTheFormGivesThem) {
  auto window = MakeWindow();
  EXPECT_EQ(window->windowTitle(), Q("ミルトナ"));
  EXPECT_EQ(window->size(), QSize(496, 396));
  EXPECT_FALSE(window->windowIcon().isNull());

  // The caption carries the mnemonic, as in 開く(&O), while the hint is the bare text and is
  // expected both as tool tip and as status tip. The picture is an index into ImageList1.
  struct ActionRow {
    QAction* action;
    const char* caption;
    const char* hint;
    int picture;
  };
  const std::vector<ActionRow> actions{
      {window->actOpen, "開く(&O)", "開く", ui::kOpenPicture},
      {window->actExit, "終了(&X)", "終了", ui::kExitPicture},
      {window->actSelect, "すべて選択(&A)", "すべて選択", ui::kSelectPicture},
      {window->actChange, "ミルトナ(&S)", "ミルトナ", ui::kChangePicture},
      {window->actArcChange, "書庫ファイル更新日時変更(&K)", "書庫ファイル更新日時変更", ui::kArcChangePicture},
  };
  ASSERT_EQ(window->ImageList1.size(), 7);
  for (const ActionRow& row : actions) {
    EXPECT_EQ(row.action->text(), Q(row.caption));
    EXPECT_EQ(row.action->toolTip(), Q(row.hint));
    EXPECT_EQ(row.action->statusTip(), Q(row.hint));
    // Copies of a QIcon share a cache key, so equal keys show that the action holds the icon of
    // the list itself and not just one that looks alike.
    EXPECT_EQ(row.action->icon().cacheKey(), window->ImageList1[row.picture].cacheKey()) << row.caption;
  }
  // No picture is empty: the theme's, or the one bundled with the program.
  for (const QIcon& picture : window->ImageList1) EXPECT_TRUE(ui::HasPicture(picture));

  // Tool bar: open, select, change, archive change, a separator, exit.
  const QList<QAction*> tools = window->ToolBar1->actions();
  ASSERT_EQ(tools.size(), 6);
  EXPECT_EQ(tools[0], window->actOpen);
  EXPECT_EQ(tools[1], window->actSelect);
  EXPECT_EQ(tools[2], window->actChange);
  EXPECT_EQ(tools[3], window->actArcChange);
  EXPECT_TRUE(tools[4]->isSeparator());
  EXPECT_EQ(tools[5], window->actExit);

  // Menus left to right, items top to bottom.
  const QList<QAction*> menus = window->menuBar()->actions();
  ASSERT_EQ(menus.size(), 4);
  EXPECT_EQ(menus[0]->text(), Q("ファイル(&F)"));
  EXPECT_EQ(menus[1]->text(), Q("編集(&E)"));
  EXPECT_EQ(menus[2]->text(), Q("更新(&U)"));
  EXPECT_EQ(menus[3]->text(), Q("ヘルプ(&H)"));
  const QList<QAction*> file = window->mnuFile->actions();
  ASSERT_EQ(file.size(), 4);
  EXPECT_EQ(file[0], window->actOpen);
  EXPECT_EQ(file[1], window->actReload);
  EXPECT_EQ(file[1]->text(), Q("再読み込み(&R)"));
  EXPECT_EQ(file[1]->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(file[2]->isSeparator());
  EXPECT_EQ(file[3], window->actExit);
  const QList<QAction*> edit = window->mnuEdit->actions();
  ASSERT_EQ(edit.size(), 3);
  EXPECT_EQ(edit[0], window->actUndo);
  EXPECT_EQ(edit[0]->text(), Q("元に戻す(&U)"));
  EXPECT_EQ(edit[0]->shortcut(), QKeySequence(QKeySequence::Undo));
  EXPECT_TRUE(edit[1]->isSeparator());
  EXPECT_EQ(edit[2], window->actSelect);
  // The extra parentheses keep the comma of the braced list from being taken as a separator of the
  // macro's arguments.
  EXPECT_EQ(window->mnuRefresh->actions(), (QList<QAction*>{window->actChange, window->actArcChange}));
  const QList<QAction*> help = window->mnuHelp->actions();
  ASSERT_EQ(help.size(), 3);
  EXPECT_EQ(help[0]->text(), Q("ミルトナ ヘルプ(&C)"));
  EXPECT_EQ(help[0]->icon().cacheKey(), window->ImageList1[ui::kHelpPicture].cacheKey());
  EXPECT_TRUE(help[1]->isSeparator());
  EXPECT_EQ(help[2]->text(), Q("バージョン情報(&A)"));
  // No help file lies beside the test program.
  EXPECT_FALSE(window->mnuContents->isEnabled());
  EXPECT_TRUE(window->mnuAbout->isEnabled());
  // The list's pop-up menu: the select command, without a picture.
  ASSERT_EQ(window->PopupMenu1->actions().size(), 1);
  EXPECT_EQ(window->SelectAll1->text(), Q("すべて選択(&A)"));
  EXPECT_TRUE(window->SelectAll1->icon().isNull());

  // The band of the pickers.
  auto* bandText = window->CoolBand2->findChild<QLabel*>(QStringLiteral("CoolBand2Text"));
  ASSERT_NE(bandText, nullptr);
  EXPECT_EQ(bandText->text(), Q("更新日時 :"));
  EXPECT_TRUE(window->DateTimePicker1->calendarPopup());
  // A ZIP entry's DOS date stores the year as seven bits counted from 1980, so 1980 + 127 = 2107
  // is the last year it can hold.
  EXPECT_EQ(window->DateTimePicker1->maximumDate(), QDate(2107, 12, 31));

  // Columns: caption, alignment, width.
  struct ColumnRow {
    const char* caption;
    Qt::Alignment horizontal;
    int width;
  };
  const std::vector<ColumnRow> columns{
      {"ファイル名", Qt::AlignLeft, 220}, {"サイズ", Qt::AlignRight, 100}, {"更新日時", Qt::AlignHCenter, 140}};
  auto* model = window->ListView1->model();
  ASSERT_EQ(model->columnCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), Q(columns[i].caption));
    const auto alignment = Qt::Alignment(model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    // The mask drops the vertical flags, so a column aligned right and vertically centred still
    // compares equal to AlignRight.
    EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[i].horizontal) << i;
    EXPECT_EQ(window->ListView1->columnWidth(i), columns[i].width);
  }
  EXPECT_TRUE(window->ListView1->showGrid());
  EXPECT_EQ(window->ListView1->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(window->ListView1->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Both icons are compared by theme name. An icon that does not come from a theme has an empty
// name, so two failed lookups would compare equal; the second check rules that out.
TEST(WindowLayout, HelpPictureIsTheIconOfHelpFiles) {
  auto window = MakeWindow();
  const QIcon helpFiles = ui::GetShellIcon(QStringLiteral("*.chm"), false);
  EXPECT_EQ(window->ImageList1[ui::kHelpPicture].name(), helpFiles.name());
  EXPECT_FALSE(helpFiles.name().isEmpty()) << "the icon theme was not found";
}

// Every element of the state table, in the table's order.
struct StateRow {
  // The constants below fill these flags by position, so a flag added or moved here changes what
  // their values mean.
  bool open, select, change, arcChange, datePicker, timePicker, list, progress;
};

// actReload has no column in the table because the state alone does not settle it: state 1 holds
// at start with no path, where it is disabled, and after a scan without entries, where a path is
// kept and it is enabled.
void ExpectState(const TfrmVelmor& window, int state, const StateRow& row) {
  EXPECT_EQ(window.State(), state);
  EXPECT_EQ(window.actOpen->isEnabled(), row.open) << state;
  EXPECT_EQ(window.actSelect->isEnabled(), row.select) << state;
  EXPECT_EQ(window.actChange->isEnabled(), row.change) << state;
  EXPECT_EQ(window.actArcChange->isEnabled(), row.arcChange) << state;
  EXPECT_EQ(window.DateTimePicker1->isEnabled(), row.datePicker) << state;
  EXPECT_EQ(window.DateTimePicker2->isEnabled(), row.timePicker) << state;
  EXPECT_EQ(window.ListView1->isEnabled(), row.list) << state;
  // The state tests do not show the window, so isVisible() would be false throughout; isVisibleTo
  // asks whether the bar would appear if the window did.
  EXPECT_EQ(window.FProgressBar->isVisibleTo(&window), row.progress) << state;
  // Reading again needs a file that was read, and no scan running.
  EXPECT_EQ(window.actReload->isEnabled(), state != 2 && !window.FArchiveName.isEmpty()) << state;
  // Exit and the version information are always there.
  EXPECT_TRUE(window.actExit->isEnabled());
  EXPECT_TRUE(window.mnuAbout->isEnabled());
}

constexpr StateRow kNothingOpen{true, false, false, false, false, false, false, false};
constexpr StateRow kScanning{false, false, false, false, false, false, true, true};
constexpr StateRow kListed{true, true, true, true, true, true, true, false};

TEST(WindowStates, AtStartWhileScanningAndAfterBothOutcomes) {
  TempDir dir;
  // Many entries keep the scan busy long enough for the first rows to be seen while it still runs;
  // the check after the loop that FZipThread is not null depends on it.
  const fs::path zip = MakeNumberedZip(dir / "many.zip", 20000);
  const fs::path nothing = dir / "plain.txt";
  WriteBytes(nothing, ToBytes("no archive in here\n"));

  auto window = MakeWindow();
  ExpectState(*window, 1, kNothingOpen);
  EXPECT_TRUE(window->PickersBlank());
  EXPECT_EQ(window->Rows().rowCount(), 0);
  EXPECT_TRUE(window->FArchiveName.isEmpty());

  window->OpenArchive(QString::fromStdString(zip.string()));
  // The scan runs on its worker; its notifications wait for the event loop.
  ExpectState(*window, 2, kScanning);
  EXPECT_TRUE(window->PickersBlank());
  // Rows arrive and can be selected; the pickers stay blank until the end.
  while (window->FZipThread && window->Rows().rowCount() == 0) QApplication::processEvents();
  if (window->FZipThread) {
    window->ListView1->selectRow(0);
    EXPECT_TRUE(window->PickersBlank());
  }
  EXPECT_TRUE(window->FZipThread != nullptr);
  ASSERT_TRUE(WaitForScanEnd(*window));
  ExpectState(*window, 3, kListed);
  EXPECT_FALSE(window->PickersBlank());
  EXPECT_EQ(window->FZipThread, nullptr);

  // Blank again from the start of the next scan.
  const QString statusBefore = window->StatusText();
  // Has to exist before the event loop runs again: the warning is modal, and this object's timer
  // presses its button while the wait is in progress.
  BoxAnswerer answers;
  window->OpenArchive(QString::fromStdString(nothing.string()));
  ExpectState(*window, 2, kScanning);
  EXPECT_TRUE(window->PickersBlank());
  ASSERT_TRUE(WaitForScanEnd(*window));
  // The state falls from 2 to 1 although an archive was listed before, and actReload is expected
  // to be enabled, since the path of plain.txt is kept.
  ExpectState(*window, 1, kNothingOpen);
  EXPECT_TRUE(window->PickersBlank());
  // Only the caption, the status text and the path tell of the scan.
  EXPECT_EQ(window->windowTitle(), Q("ミルトナ - plain.txt"));
  EXPECT_EQ(window->StatusText(), Q("見つかりません。"));
  EXPECT_EQ(window->FArchiveName, QString::fromStdString(nothing.string()));
  ASSERT_EQ(answers.seen().size(), 1u);
  EXPECT_EQ(answers.seen()[0].text, Q("書庫内ファイルが見つかりません。"));
  EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(answers.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  // The warning comes before the status text changes.
  EXPECT_EQ(answers.seen()[0].statusBehind, statusBefore);
}

// Only the last argument counts. With missing.zip before a.zip the archive opens; with the two
// exchanged nothing opens, as there is no falling back to an earlier argument.
TEST(WindowStates, CommandLineOpensOnlyAnExistingFileNamedLast) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "a.zip", 3);
  const QString zipPath = QString::fromStdString(zip.string());
  const QString missing = QString::fromStdString((dir / "missing.zip").string());
  const QString folder = QString::fromStdString(dir.path().string());
  struct Case {
    QStringList arguments;
    bool opens;
  };
  const std::vector<Case> cases{
      {{zipPath}, true}, {{missing, zipPath}, true}, {{zipPath, missing}, false},
      {{folder}, false}, {{zipPath, folder}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    auto window = MakeWindow(c.arguments);
    // Returns true at once when no scan was started, so the cases that open nothing pass through
    // the same line.
    ASSERT_TRUE(WaitForScanEnd(*window));
    EXPECT_EQ(window->FArchiveName, c.opens ? zipPath : QString()) << c.arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(window->State(), c.opens ? 3 : 1);
    EXPECT_EQ(window->Rows().rowCount(), c.opens ? 3 : 0);
  }
}

TEST(WindowStates, ProgressHeldWithinItsRangeAndHiddenByANegativeValue) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "a.zip", 2);
  auto window = MakeWindow();
  window->OpenArchive(QString::fromStdString(zip.string()));
  // The running scan supplies the scanner to pass. ZipProgress is called directly and the event
  // loop is not run until the last line, so the scan's own notifications cannot change the bar in
  // between.
  TZipThread& scanner = window->FZipThread->scanner();
  struct Case {
    int percent;
    int shown;
  };
  // 150 is cut to 100. As an int, -0 is plain 0, the lowest value that keeps the bar visible.
  for (const Case& c : std::vector<Case>{{150, 100}, {-0, 0}, {42, 42}, {100, 100}}) {
    window->ZipProgress(scanner, c.percent);
    EXPECT_EQ(window->FProgressBar->value(), c.shown) << c.percent;
    EXPECT_TRUE(window->FProgressBar->isVisibleTo(window.get()));
  }
  window->ZipProgress(scanner, -1);
  EXPECT_FALSE(window->FProgressBar->isVisibleTo(window.get()));
  // 50 lies within the range, yet it must not bring the bar back after -1 has hidden it.
  window->ZipProgress(scanner, 50);
  EXPECT_FALSE(window->FProgressBar->isVisibleTo(window.get())) << "hidden until the next state";
  // Lets the scan finish before the window and the folder holding its archive are destroyed.
  ASSERT_TRUE(WaitForScanEnd(*window));
}

TEST(WindowStates, MessageBoxButtonsAreJapanese) {
  auto window = MakeWindow();
  BoxAnswerer answers({QMessageBox::Cancel});
  window->Rows().Append({ui::ListRow{}});
  window->SetState(3);
  window->DateTimePicker1->setDate(QDate(2010, 5, 1));
  // The box runs its own event loop inside this call, so it has been answered and recorded by the
  // time the call returns.
  window->actArcChangeExecute();
  ASSERT_EQ(answers.seen().size(), 1u);
  EXPECT_EQ(answers.seen()[0].okText, QStringLiteral("OK"));
  EXPECT_EQ(answers.seen()[0].cancelText, Q("キャンセル"));
}

}  // namespace
}  // namespace velmor::test

namespace velmor::test {
namespace {

TEST(WindowLayout, HintOfTheCommandUnderThePointerShowsInPanel0) {
  auto window = MakeWindow();
  window->show();
  const QString status = window->StatusPanel0->text();
  // Tool buttons are named by their hints, for the eye and for screen readers.
  auto* open = qobject_cast<QToolButton*>(window->ToolBar1->widgetForAction(window->actOpen));
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(), Q("開く"));
  EXPECT_EQ(open->toolTip(), Q("開く"));
  // Hovering the button sends its hint up to the window.
  QStatusTipEvent tip(window->actArcChange->statusTip());
  // The tip carries the hint of another command than the button's own, so the text can only have
  // come from the event. Status tip events pass from a widget to its parents until one handles
  // them, which is the route checked here.
  QApplication::sendEvent(open, &tip);
  EXPECT_EQ(window->StatusPanel0->text(), Q("書庫ファイル更新日時変更"));
  QStatusTipEvent leave{QString()};
  QApplication::sendEvent(open, &leave);
  EXPECT_EQ(window->StatusPanel0->text(), status);
}

TEST(WindowLayout, JapaneseFontIsUsed) {
  auto window = MakeWindow();
  EXPECT_EQ(window->font().family(), QStringLiteral("IPAPGothic"));
  // Qt can give item views a font of their own, so the window's font does not settle the list's.
  EXPECT_EQ(window->ListView1->font().family(), QStringLiteral("IPAPGothic"));
}

}  // namespace
}  // namespace velmor::test
