// Opening and listing: the rows against `velmor-cli list`, caption and status, the pickers
// loaded from the archive's own time, icons shared per type, the open test, dropped files,
// and closing while a scan runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>

#include "support/tool_archives.h"
#include "window_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using ui::TfrmVelmor;

std::string Cell(TfrmVelmor& window, int row, int column) {
  return window.Rows().index(row, column).data().toString().toStdString();
}

void SetModificationTime(const fs::path& path, const std::string& localTime) {
  RunTool({"touch", "-d", localTime, path.string()});
}

// The rows show what `velmor-cli list` prints, in the same order: names decoded alike.
TEST(WindowListing, RowsShowWhatTheCommandLineLists) {
  TempDir dir;
  std::vector<fs::path> archives{MakeInfoZip(dir, SampleTree()), Make7zZip(dir, SampleTree())};
  for (int level = 0; level <= 2; ++level) {
    archives.push_back(MakeJlha(dir, SampleTree(), level, "l" + std::to_string(level) + ".lzh"));
  }
  archives.push_back(
      MakePythonZip(dir, {{"名前.txt", "utf8", true}, {ToShiftJis("表示.txt"), "sjis"}, {"a\nb", "x"}}, "names.zip"));
  for (const fs::path& archive : archives) {
    SCOPED_TRACE(archive.filename().string());
    const ProcessResult listed = RunCli({"list", archive.string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    auto window = MakeWindow({Q(archive)});
    ASSERT_TRUE(WaitForScanEnd(*window));
    std::istringstream lines(listed.out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
      fields.resize(4);
      ASSERT_LT(row, window->Rows().rowCount());
      EXPECT_EQ(std::to_string(window->Rows().Row(row).listed.headerPos), fields[0]);
      EXPECT_EQ(Cell(*window, row, 1), fields[1]);
      EXPECT_EQ(Cell(*window, row, 2), fields[2]);
      EXPECT_EQ(Cell(*window, row, 0), fields[3]);
      ++row;
    }
    EXPECT_EQ(row, window->Rows().rowCount());
  }
}

TEST(WindowListing, CaptionStatusAndPickersAfterAScan) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "many.zip", 1234);
  SetModificationTime(zip, "2011-06-07 08:09:10");
  auto window = MakeWindow({Q(zip)});
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->Rows().rowCount(), 1234);
  EXPECT_EQ(window->windowTitle(), Q("ミルトナ - many.zip"));
  EXPECT_EQ(window->StatusText(), Q("1,234 件見つかりました。"));
  EXPECT_EQ(window->DateTimePicker1->date(), QDate(2011, 6, 7));
  EXPECT_EQ(window->DateTimePicker1->displayFormat(), QStringLiteral("yyyy/MM/dd"));
  EXPECT_EQ(window->DateTimePicker2->time(), QTime(8, 9, 10));
  EXPECT_EQ(window->DateTimePicker2->displayFormat(), QStringLiteral("HH:mm:ss"));
  EXPECT_EQ(window->DateTimePicker1->text(), QStringLiteral("2011/06/07"));
  EXPECT_EQ(window->DateTimePicker2->text(), QStringLiteral("08:09:10"));
}

// After an open the arrow keys move through the list: it has the focus, its first row is
// current with nothing selected or ticked, and the pickers keep the archive's own time until a
// row is chosen.
TEST(WindowListing, ListTakesTheFocusAfterAnOpen) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "three.zip", 3);
  SetModificationTime(zip, "2011-06-07 08:09:10");
  auto window = MakeWindow();
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->OpenArchive(Q(zip));
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(QApplication::focusWidget(), window->ListView1);
  EXPECT_EQ(window->ListView1->currentIndex().row(), 0);
  EXPECT_FALSE(window->ListView1->selectionModel()->hasSelection());
  for (int row = 0; row < window->Rows().rowCount(); ++row) EXPECT_FALSE(window->Rows().Row(row).checked) << row;
  EXPECT_EQ(window->DateTimePicker1->date(), QDate(2011, 6, 7));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(window->ListView1->currentIndex().row(), 1);
  EXPECT_EQ(window->DateTimePicker1->date(), QDate(2001, 2, 3));
  EXPECT_EQ(window->DateTimePicker2->time(), QTime(4, 5, 6));
}

TEST(WindowListing, ArchiveTimeOutsideThePickerRangeIsHeldAtItsEnd) {
  TempDir dir;
  struct Case {
    std::string mtime;
    QDate shown;
  };
  for (const Case& c :
       std::vector<Case>{{"1975-03-04 05:06:07", QDate(1980, 1, 1)}, {"2200-01-02 03:04:05", QDate(2107, 12, 31)}}) {
    const fs::path zip = MakeNumberedZip(dir / "a.zip", 1);
    SetModificationTime(zip, c.mtime);
    auto window = MakeWindow({Q(zip)});
    ASSERT_TRUE(WaitForScanEnd(*window));
    EXPECT_EQ(window->DateTimePicker1->date(), c.shown) << c.mtime;
    EXPECT_EQ(window->State(), 3);
  }
}

TEST(WindowListing, IconsAreSharedPerKindWhateverTheLetterCase) {
  TempDir dir;
  const fs::path zip = MakePythonZip(
      dir, {{"a.TXT", "1"}, {"docs/", ""}, {"b.txt", "2"}, {"Makefile", "3"}, {"c.Txt", "4"}, {"dir.old/readme", "5"}});
  auto window = MakeWindow({Q(zip)});
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->FIconKeys, (QStringList{QStringLiteral("*.TXT"), QStringLiteral("/"), QStringLiteral("*"),
                                            QStringLiteral("*.old/readme")}));
  EXPECT_EQ(window->Rows().Pictures().size(), window->FIconKeys.size());
  const auto picture = [&](int row) { return window->Rows().Row(row).picture; };
  EXPECT_EQ(picture(0), 0);
  EXPECT_EQ(picture(1), 1);
  EXPECT_EQ(picture(2), 0);
  EXPECT_EQ(picture(3), 2);
  EXPECT_EQ(picture(4), 0);
  EXPECT_EQ(picture(5), 3);
  // The folder has its own picture and no size.
  EXPECT_EQ(Cell(*window, 1, 1), "");
  EXPECT_NE(Cell(*window, 1, 2), "");

  // A second archive starts its pictures afresh.
  const fs::path other = MakePythonZip(dir, {{"x.bin", "1"}}, "other.zip");
  window->OpenArchive(Q(other));
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->FIconKeys, QStringList{QStringLiteral("*.bin")});
  EXPECT_EQ(window->Rows().Pictures().size(), 1);
}

// A file that cannot be opened for writing is refused before any scan; what was listed stays.
void UnwritableArchiveIsRefusedAndTheListStays() {
  TempDir dir;
  const fs::path listed = MakeNumberedZip(dir / "listed.zip", 3);
  const fs::path locked = MakeNumberedZip(dir / "locked.zip", 5);
  auto window = MakeWindow({Q(listed)});
  ASSERT_TRUE(WaitForScanEnd(*window));
  const QString title = window->windowTitle();

  ReadOnlyFile readOnly(locked);
  BoxAnswerer answers;
  window->OpenArchive(Q(locked));
  EXPECT_EQ(window->FZipThread, nullptr);
  ASSERT_EQ(answers.seen().size(), 1u);
  // The system's reason is Japanese too, whatever the locale.
  EXPECT_EQ(answers.seen()[0].text, Q("ファイルが開けません。\nアクセスが拒否されました。"));
  EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(window->FArchiveName, Q(listed));
  EXPECT_EQ(window->Rows().rowCount(), 3);
  EXPECT_EQ(window->State(), 3);
  EXPECT_EQ(window->windowTitle(), title);

  // A missing file, and one named on the command line, the same way.
  window->OpenArchive(Q(dir / "missing.zip"));
  ASSERT_EQ(answers.seen().size(), 2u);
  EXPECT_TRUE(answers.seen()[1].text.endsWith(Q("\nファイルまたはフォルダーがありません。")))
      << answers.seen()[1].text.toStdString();
  auto refused = MakeWindow({Q(locked)});
  EXPECT_EQ(answers.seen().size(), 3u);
  EXPECT_EQ(refused->State(), 1);
  EXPECT_TRUE(refused->FArchiveName.isEmpty());
}

// A FIFO or a device chosen in the dialog is refused at once, with the reason, and never
// waited on; a FIFO or folder named on the command line opens nothing.
TEST(WindowOpening, FifoOrDeviceIsRefusedWithoutWaiting) {
  TempDir dir;
  const fs::path listed = MakeNumberedZip(dir / "listed.zip", 3);
  const fs::path fifo = dir / "fifo.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto window = MakeWindow({Q(listed)});
  ASSERT_TRUE(WaitForScanEnd(*window));
  BoxAnswerer answers;
  for (const fs::path& special : {fifo, fs::path("/dev/null")}) {
    SCOPED_TRACE(special.string());
    const std::size_t before = answers.seen().size();
    window->OpenArchive(Q(special));
    EXPECT_EQ(window->FZipThread, nullptr);
    ASSERT_EQ(answers.seen().size(), before + 1);
    EXPECT_TRUE(answers.seen().back().text.startsWith(Q("ファイルが開けません。\n")))
        << answers.seen().back().text.toStdString();
    EXPECT_EQ(window->FArchiveName, Q(listed));
    EXPECT_EQ(window->Rows().rowCount(), 3);
    EXPECT_EQ(window->State(), 3);
  }
  auto fromCommandLine = MakeWindow({Q(fifo)});
  EXPECT_EQ(fromCommandLine->State(), 1);
  EXPECT_TRUE(fromCommandLine->FArchiveName.isEmpty());
}

// A file cut inside its central directory: the records the end of the file cuts off are no
// entries, and the window says why they are missing, whether or not others are listed.
TEST(WindowOpening, ArchiveCutInsideItsDirectorySaysSo) {
  TempDir dir;
  const Bytes whole = ReadBytes(MakeNumberedZip(dir / "whole.zip", 3));
  const Bytes central = {'P', 'K', 1, 2};
  const auto first = std::search(whole.begin(), whole.end(), central.begin(), central.end());
  ASSERT_NE(first, whole.end());
  const auto second = std::search(first + 1, whole.end(), central.begin(), central.end());
  ASSERT_NE(second, whole.end());
  const QString cutOff =
      Q("書庫の終わりが欠けています（ファイルの終わりで切れた中央ディレクトリのレコードは一覧に含めません）。");
  struct Case {
    const char* what;
    Bytes::const_iterator cutAt;
    int rows;
    QString text;
  };
  const Case cases[] = {
      {"inside the first record", first + 20, 0, cutOff + Q("\n書庫内ファイルが見つかりません。")},
      {"inside the second record", second + 20, 1, cutOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cut = dir / "cut.zip";
    WriteBytes(cut, Bytes(whole.begin(), c.cutAt));
    auto window = MakeWindow({});
    BoxAnswerer answers;
    window->OpenArchive(Q(cut));
    ASSERT_TRUE(WaitForScanEnd(*window));
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, c.text);
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(window->Rows().rowCount(), c.rows);
    EXPECT_EQ(window->State(), c.rows == 0 ? 1 : 3);
  }
}

TEST(WindowOpening, UnwritableArchiveIsRefusedAndTheListStays) {
  RunAsUserWhoCannotWrite("WindowOpeningAsUser.DISABLED_UnwritableArchive", UnwritableArchiveIsRefusedAndTheListStays);
}

TEST(WindowOpeningAsUser, DISABLED_UnwritableArchive) { UnwritableArchiveIsRefusedAndTheListStays(); }

// The open dialog: one filter whose box shows its words without the patterns, an existing file
// only; a cancelled dialog changes nothing.
TEST(WindowOpening, OpenDialogOpensTheChosenFile) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "chosen.zip", 2);
  auto window = MakeWindow();
  for (const bool choose : {false, true}) {
    QStringList filters;
    QString shownType;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      QFileDialog* dialog = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QFileDialog*>(top); found != nullptr && found->isVisible()) dialog = found;
      }
      if (dialog == nullptr) return;
      filters = dialog->nameFilters();
      mode = dialog->fileMode();
      if (auto* type = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) shownType = type->currentText();
      if (choose) {
        // Typed as a user types it: selectFile() waits for the listing of the folder the
        // dialog started in, which offscreen may never come.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) return;
        name->setText(Q(zip));
        if (dialog->selectedFiles() != QStringList{Q(zip)}) return;
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    });
    answer.start();
    window->actOpen->trigger();
    answer.stop();
    EXPECT_EQ(filters, QStringList{Q("zip, lzh 形式書庫, 自己解凍書庫 (*.zip *.lzh *.exe)")});
    EXPECT_EQ(shownType, Q("zip, lzh 形式書庫, 自己解凍書庫"));
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    ASSERT_TRUE(WaitForScanEnd(*window));
    EXPECT_EQ(window->FArchiveName, choose ? Q(zip) : QString());
    EXPECT_EQ(window->Rows().rowCount(), choose ? 2 : 0);
  }
}

void Drop(TfrmVelmor& window, const std::vector<fs::path>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const fs::path& path : paths) urls.append(QUrl::fromLocalFile(Q(path)));
  data.setUrls(urls);
  // Straight to the window's event handler: offscreen, Qt routes no drop without a drag.
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  static_cast<QObject&>(window).event(&drop);
  EXPECT_TRUE(drop.isAccepted());
}

TEST(WindowDropping, FirstExistingFileOpensFoldersAndDropsDuringAScanDoNot) {
  TempDir dir;
  const fs::path first = MakeNumberedZip(dir / "first.zip", 30000);
  const fs::path second = MakeNumberedZip(dir / "second.zip", 2);
  fs::create_directories(dir / "folder");
  auto window = MakeWindow();
  Drop(*window, {dir / "folder", dir / "missing.zip", first, second});
  EXPECT_EQ(window->FArchiveName, Q(first));
  ASSERT_NE(window->FZipThread, nullptr);
  // While the scan runs, a drop changes nothing.
  Drop(*window, {second});
  window->WMDropFiles({Q(second)});
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->FArchiveName, Q(first));
  EXPECT_EQ(window->Rows().rowCount(), 30000);
  // Once it has ended, the next drop opens.
  Drop(*window, {dir / "folder", second});
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->FArchiveName, Q(second));
  EXPECT_EQ(window->Rows().rowCount(), 2);
}

// Closing stops the scan and waits for its worker; nothing reaches the window afterwards.
TEST(WindowClosing, DuringTheScanOfALargeArchive) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "large.zip", 100000);
  for (const int delayMs : {0, 5, 50}) {
    auto window = MakeWindow({Q(zip)});
    ASSERT_NE(window->FZipThread, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < delayMs) QApplication::processEvents();
    const bool stillScanning = window->FZipThread != nullptr;
    const auto started = std::chrono::steady_clock::now();
    window->close();
    EXPECT_EQ(window->FZipThread, nullptr);
    window.reset();
    // The worker stops before its next step: closing does not wait for the whole file.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Hand-overs queued before the close never reach the destroyed window.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    SUCCEED() << stillScanning;
  }
}

TEST(WindowListing, RowsArriveWhileTheScanRuns) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "large.zip", 100000);
  auto window = MakeWindow({Q(zip)});
  int rowsSeenWhileScanning = 0;
  while (window->FZipThread) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (window->FZipThread) rowsSeenWhileScanning = std::max(rowsSeenWhileScanning, window->Rows().rowCount());
  }
  EXPECT_GT(rowsSeenWhileScanning, 0);
  EXPECT_EQ(window->Rows().rowCount(), 100000);
  // Rows in scan order.
  EXPECT_EQ(Cell(*window, 0, 0), "f000000.txt");
  EXPECT_EQ(Cell(*window, 99999, 0), "f099999.txt");
}

}  // namespace
}  // namespace velmor::test
