// The two change commands end to end on real archives: the bytes written are those
// `velmor-cli set-time` writes, the cells show the stored times, and every way of not
// writing (Cancel, nothing checked, a locked or read-only archive, a refused entry) is
// told and writes nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QTableView>
#include <QTimeEdit>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>

#include "support/interrupted_change.h"
#include "support/tool_archives.h"
#include "window_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using ui::TfrmVelmor;

std::unique_ptr<TfrmVelmor> Listed(const fs::path& archive) {
  auto window = MakeWindow({Q(archive)});
  EXPECT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->State(), 3);
  return window;
}

void Pick(TfrmVelmor& window, QDate date, QTime time) {
  window.DateTimePicker1->setDate(date);
  window.DateTimePicker2->setTime(time);
}

struct timespec ModificationTime(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mtim;
}

std::string TimeCell(TfrmVelmor& window, int row) { return window.Rows().Row(row).timeText.str(); }

struct Witness {
  const char* name;
  std::function<fs::path(const TempDir&)> make;
  std::vector<std::string> check;  // the tool that tests the archive after the change
};

std::vector<Witness> Archives() {
  return {
      {"info-zip", [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); }, {"unzip", "-tq"}},
      {"7z-zip", [](const TempDir& d) { return Make7zZip(d, SampleTree()); }, {"7zz", "t"}},
      {"lzh-0", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 0, "l0.lzh"); }, {"lhasa", "t"}},
      {"lzh-1", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 1, "l1.lzh"); }, {"lhasa", "t"}},
      {"lzh-2", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 2, "l2.lzh"); }, {"lhasa", "t"}},
  };
}

// The window writes exactly what the command line writes on an identical copy, and shows
// the times the command line reports as stored.
TEST(ChangeCommand, WritesWhatTheCommandLineWritesAndShowsTheStoredTimes) {
  for (const Witness& witness : Archives()) {
    SCOPED_TRACE(witness.name);
    TempDir dir;
    const fs::path archive = witness.make(dir);
    const fs::path copy = dir / ("copy-" + archive.filename().string());
    fs::copy_file(archive, copy);
    auto window = Listed(archive);
    const int rows = window->Rows().rowCount();
    ASSERT_GE(rows, 4);
    // Checked in display order after a sort by name: rows 0, 2 and the last.
    window->ListView1ColumnClick(0);
    std::vector<int> checked{0, 2, rows - 1};
    std::vector<std::string> positions;
    std::vector<std::string> untouched;
    for (int row = 0; row < rows; ++row) {
      const bool check = std::find(checked.begin(), checked.end(), row) != checked.end();
      window->Rows().SetChecked(row, check);
      if (check) {
        positions.push_back("--pos");
        positions.push_back(std::to_string(window->Rows().Row(row).listed.headerPos));
      } else {
        untouched.push_back(TimeCell(*window, row));
      }
    }
    Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
    BoxAnswerer answers({QMessageBox::Ok});
    window->actChangeExecute();
    ASSERT_EQ(answers.seen().size(), 1u) << "only the confirmation, no report of a failure";
    EXPECT_EQ(answers.seen()[0].text,
              Q("選択された書庫内ファイルの更新日時を変更します。\n（→更新日時 : 2010/05/01 12:34:57）"));
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Information);
    EXPECT_EQ(answers.seen()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);

    std::vector<std::string> cli{"set-time", "--time", "2010/05/01 12:34:57"};
    cli.insert(cli.end(), positions.begin(), positions.end());
    cli.push_back(copy.string());
    const ProcessResult written = RunCli(cli);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(ReadBytes(archive), ReadBytes(copy));
    // The command line prints "pos<TAB>stored time<TAB>name" per entry written.
    std::map<std::string, std::string> storedAt;
    std::istringstream lines(written.out);
    for (std::string line; std::getline(lines, line);) {
      const auto tab = line.find('\t');
      storedAt[line.substr(0, tab)] = line.substr(tab + 1, 19);
    }
    std::size_t next = 0;
    for (int row = 0; row < rows; ++row) {
      const auto pos = std::to_string(window->Rows().Row(row).listed.headerPos);
      if (std::find(checked.begin(), checked.end(), row) != checked.end()) {
        EXPECT_EQ(TimeCell(*window, row), storedAt.at(pos)) << row;
      } else {
        EXPECT_EQ(TimeCell(*window, row), untouched[next++]) << row;
      }
    }
    // Nothing else changed: state, caption and status stay.
    EXPECT_EQ(window->State(), 3);
    EXPECT_EQ(window->windowTitle(), Q("ミルトナ - ") + Q(archive.filename()));
    std::vector<std::string> check = witness.check;
    check.push_back(archive.string());
    RunTool(check);
  }
}

TEST(ChangeCommand, CancelAndNothingCheckedWriteNothing) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes before = ReadBytes(zip);
  auto window = Listed(zip);
  window->show();
  window->activateWindow();
  {
    // Nothing checked: a notice, the list gets the focus, the pickers stay.
    Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
    window->DateTimePicker1->setTime(QTime(3, 3, 3));
    BoxAnswerer answers;
    window->actChangeExecute();
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, Q("選択されていません。"));
    EXPECT_EQ(answers.seen()[0].icon, QMessageBox::Information);
    EXPECT_EQ(answers.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(window->focusWidget(), window->ListView1);
    EXPECT_EQ(window->DateTimePicker1->dateTime().time(), QTime(3, 3, 3));
  }
  {
    // Cancel: nothing written, the date picker keeps the combined value.
    window->Rows().SetAllChecked(true);
    const std::string cell = TimeCell(*window, 0);
    BoxAnswerer answers({QMessageBox::Cancel});
    window->actChangeExecute();
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(ReadBytes(zip), before);
    EXPECT_EQ(TimeCell(*window, 0), cell);
    EXPECT_EQ(window->DateTimePicker1->date(), QDate(2010, 5, 1));
    EXPECT_EQ(window->DateTimePicker1->dateTime().time(), QTime(12, 34, 57));
  }
  window->close();
}

// Holds an exclusive lock on the archive through a descriptor of its own, as another program would.
class OtherHolder {
 public:
  explicit OtherHolder(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherHolder() { ::close(fd_); }

 private:
  int fd_;
};

TEST(ChangeCommand, LockedArchiveIsToldAndWrittenNowhere) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes before = ReadBytes(zip);
  auto window = Listed(zip);
  window->Rows().SetAllChecked(true);
  const std::string cell = TimeCell(*window, 0);
  Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
  OtherHolder holder(zip);
  BoxAnswerer answers({QMessageBox::Ok});
  window->actChangeExecute();
  window->actArcChangeExecute();
  ASSERT_EQ(answers.seen().size(), 4u);
  EXPECT_EQ(answers.seen()[1].text, Q("ファイルが開けません。\n他のプログラムが書庫を使用中です。"));
  EXPECT_EQ(answers.seen()[1].icon, QMessageBox::Warning);
  EXPECT_EQ(answers.seen()[3].text, Q("ファイルが開けません。\n他のプログラムが書庫を使用中です。"));
  EXPECT_EQ(ReadBytes(zip), before);
  EXPECT_EQ(TimeCell(*window, 0), cell);
}

// Made read-only after it was listed: both commands say so; nothing is written, no time set.
void ReadOnlyArchiveIsToldAndWrittenNowhere() {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes before = ReadBytes(zip);
  auto window = Listed(zip);
  const struct timespec listedTime = ModificationTime(zip);
  window->Rows().SetAllChecked(true);
  const std::string cell = TimeCell(*window, 0);
  Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
  ReadOnlyFile readOnly(zip);
  // The system's reason in Japanese too, whatever the locale.
  const QString cannotOpen = Q("ファイルが開けません。\nアクセスが拒否されました。");
  BoxAnswerer answers({QMessageBox::Ok});
  window->actChangeExecute();
  window->actArcChangeExecute();
  ASSERT_EQ(answers.seen().size(), 4u);
  EXPECT_EQ(answers.seen()[1].text, cannotOpen);
  EXPECT_EQ(answers.seen()[3].text, cannotOpen);
  EXPECT_EQ(ReadBytes(zip), before);
  EXPECT_EQ(ModificationTime(zip).tv_sec, listedTime.tv_sec);
  EXPECT_EQ(TimeCell(*window, 0), cell);
}

TEST(ChangeCommand, ReadOnlyArchiveIsToldAndWrittenNowhere) {
  RunAsUserWhoCannotWrite("ChangeCommandAsUser.DISABLED_ReadOnlyArchive", ReadOnlyArchiveIsToldAndWrittenNowhere);
}

TEST(ChangeCommandAsUser, DISABLED_ReadOnlyArchive) { ReadOnlyArchiveIsToldAndWrittenNowhere(); }

// An entry changed since it was listed is refused; it is named with the reason and keeps its
// text, while the others are written.
TEST(ChangeCommand, RefusedEntryIsReportedAndKeepsItsText) {
  TempDir dir;
  const fs::path zip = MakePythonZip(dir, {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
  auto window = Listed(zip);
  ASSERT_EQ(window->Rows().rowCount(), 3);
  // Another program renames "two.txt" in the central directory, in place.
  Bytes bytes = ReadBytes(zip);
  const std::int64_t pos = window->Rows().Row(1).listed.headerPos;
  bytes[static_cast<std::size_t>(pos) + 46] = 'T';
  WriteBytes(zip, bytes);
  window->Rows().SetAllChecked(true);
  const std::string cell = TimeCell(*window, 1);
  Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
  BoxAnswerer answers({QMessageBox::Ok});
  window->actChangeExecute();
  ASSERT_EQ(answers.seen().size(), 2u);
  const QString report = answers.seen()[1].text;
  EXPECT_TRUE(report.startsWith(Q("1 件の書庫内ファイルの更新日時を変更できませんでした。"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("two.txt : "))) << report.toStdString();
  EXPECT_EQ(answers.seen()[1].icon, QMessageBox::Warning);
  EXPECT_EQ(TimeCell(*window, 0), "2010/05/01 12:34:56");
  EXPECT_EQ(TimeCell(*window, 1), cell);
  EXPECT_EQ(TimeCell(*window, 2), "2010/05/01 12:34:56");
}

// After a sort the rows are no longer in file order: each outcome still reaches its own row,
// and refused entries are reported in the order the user sees them.
TEST(ChangeCommand, OutcomesReachTheirRowsAfterASort) {
  TempDir dir;
  const fs::path zip = MakePythonZip(dir, {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}});
  auto window = Listed(zip);
  ASSERT_EQ(window->Rows().rowCount(), 3);
  // Another program renames "one.txt" and "two.txt" in the central directory, in place.
  Bytes bytes = ReadBytes(zip);
  for (int row : {0, 1}) bytes[static_cast<std::size_t>(window->Rows().Row(row).listed.headerPos) + 46] = 'X';
  WriteBytes(zip, bytes);
  // Names in descending order: two.txt, three.txt, one.txt.
  window->ListView1ColumnClick(0);
  if (window->Rows().Row(0).Caption() != "two.txt") window->ListView1ColumnClick(0);
  ASSERT_EQ(window->Rows().Row(0).Caption(), "two.txt");
  ASSERT_EQ(window->Rows().Row(2).Caption(), "one.txt");
  window->Rows().SetAllChecked(true);
  const std::string twoCell = TimeCell(*window, 0);
  const std::string oneCell = TimeCell(*window, 2);
  Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
  BoxAnswerer answers({QMessageBox::Ok});
  window->actChangeExecute();
  ASSERT_EQ(answers.seen().size(), 2u);
  const QString report = answers.seen()[1].text;
  EXPECT_TRUE(report.startsWith(Q("2 件の書庫内ファイルの更新日時を変更できませんでした。"))) << report.toStdString();
  const auto two = report.indexOf(QStringLiteral("two.txt : "));
  const auto one = report.indexOf(QStringLiteral("one.txt : "));
  ASSERT_GE(two, 0);
  ASSERT_GE(one, 0);
  EXPECT_LT(two, one) << report.toStdString();
  EXPECT_EQ(TimeCell(*window, 0), twoCell);
  EXPECT_EQ(TimeCell(*window, 1), "2010/05/01 12:34:56");
  EXPECT_EQ(TimeCell(*window, 2), oneCell);
}

TEST(ArchiveTimeCommand, SetsTheFilesTimeAfterConfirmation) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes before = ReadBytes(zip);
  auto window = Listed(zip);
  const struct timespec old = ModificationTime(zip);
  Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
  {
    BoxAnswerer answers({QMessageBox::Cancel});
    window->actArcChangeExecute();
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, Q("書庫ファイルの更新日時を変更します。\n（→更新日時 : 2010/05/01 12:34:57）"));
    EXPECT_EQ(answers.seen()[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(ModificationTime(zip).tv_sec, old.tv_sec);
  }
  {
    BoxAnswerer answers({QMessageBox::Ok});
    window->actArcChangeExecute();
    EXPECT_EQ(answers.seen().size(), 1u) << "no message after a success";
    // 2010-05-01 12:34:57 in Tokyo is 03:34:57 UTC.
    EXPECT_EQ(ModificationTime(zip).tv_sec, 1272684897);
  }
  EXPECT_EQ(ReadBytes(zip), before);
  // The checks make no difference, and opening again loads the new time.
  window->OpenArchive(Q(zip));
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(QDateTime(window->DateTimePicker1->date(), window->DateTimePicker2->time()),
            QDateTime(QDate(2010, 5, 1), QTime(12, 34, 57)));
}

// In a zone with daylight saving time, a summer time picked goes into the entries and onto
// the file and comes back as the same local time.
TEST(ChangeCommand, SummerTimeRoundTripInNewYork) {
  ScopedTimeZone zone("America/New_York");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  auto window = Listed(zip);
  window->Rows().SetAllChecked(true);
  Pick(*window, QDate(2010, 7, 1), QTime(12, 34, 57));
  BoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
  window->actChangeExecute();
  window->actArcChangeExecute();
  ASSERT_EQ(answers.seen().size(), 2u);
  // 2010-07-01 12:34:57 EDT is 16:34:57 UTC.
  EXPECT_EQ(ModificationTime(zip).tv_sec, 1278002097);
  window->OpenArchive(Q(zip));
  ASSERT_TRUE(WaitForScanEnd(*window));
  for (int row = 0; row < window->Rows().rowCount(); ++row) {
    // Info-ZIP's UT field holds the exact second; the list shows it.
    EXPECT_EQ(TimeCell(*window, row).substr(0, 16), "2010/07/01 12:34") << row;
  }
  EXPECT_EQ(QDateTime(window->DateTimePicker1->date(), window->DateTimePicker2->time()),
            QDateTime(QDate(2010, 7, 1), QTime(12, 34, 57)));
}

// The pickers take the archive file's own time, fraction and all; what is stored is the
// second the confirmation showed, in the exact UT field and on the file alike.
TEST(ChangeCommand, APickedFractionOfASecondIsNeverRoundedUp) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  // 2024-03-15 13:14:15.6 in Tokyo is 04:14:15.6 UTC.
  constexpr std::time_t kShownSecond = 1710476055;
  const struct timespec fractional[2] = {{kShownSecond, 600'000'000}, {kShownSecond, 600'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, zip.c_str(), fractional, 0), 0);
  auto window = Listed(zip);
  window->Rows().SetAllChecked(true);
  BoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
  window->actChangeExecute();
  window->actArcChangeExecute();
  ASSERT_EQ(answers.seen().size(), 2u);
  EXPECT_EQ(answers.seen()[0].text,
            Q("選択された書庫内ファイルの更新日時を変更します。\n（→更新日時 : 2024/03/15 13:14:15）"));
  EXPECT_EQ(ModificationTime(zip).tv_sec, kShownSecond);
  EXPECT_EQ(ModificationTime(zip).tv_nsec, 0);
  window->OpenArchive(Q(zip));
  ASSERT_TRUE(WaitForScanEnd(*window));
  for (int row = 0; row < window->Rows().rowCount(); ++row) {
    // The row shows the MS-DOS field: the even second at or below.
    EXPECT_EQ(TimeCell(*window, row), "2024/03/15 13:14:14") << row;
  }
  // unzip gives each file the time of its UT field.
  const fs::path out = dir / "out";
  RunTool({"unzip", "-q", zip.string(), "-d", out.string()});
  int files = 0;
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (!item.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(ModificationTime(item.path()).tv_sec, kShownSecond) << item.path();
  }
  EXPECT_GT(files, 0);
}

// 元に戻す takes the window's last change back after a confirmation and lists the archive
// again with its old times; the undo is itself kept, so the item stays on and redoes.
TEST(UndoCommand, TakesBackTheLastChangeAndRedoes) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(zip);
  auto window = Listed(zip);
  EXPECT_FALSE(window->actUndo->isEnabled());
  std::vector<std::string> before;
  for (int row = 0; row < window->Rows().rowCount(); ++row) before.push_back(TimeCell(*window, row));
  window->Rows().SetAllChecked(true);
  Pick(*window, QDate(2010, 5, 1), QTime(12, 34, 57));
  {
    BoxAnswerer answers({QMessageBox::Ok});
    window->actChangeExecute();
  }
  const Bytes changed = ReadBytes(zip);
  ASSERT_NE(changed, original);
  ASSERT_TRUE(window->actUndo->isEnabled());

  {
    BoxAnswerer answers({QMessageBox::Cancel});
    window->actUndoExecute();
    ASSERT_EQ(answers.seen().size(), 1u);
    EXPECT_EQ(answers.seen()[0].text, Q("この書庫に最後に行った変更を元に戻します。よろしいですか？"));
  }
  EXPECT_EQ(ReadBytes(zip), changed);

  BoxAnswerer answers({QMessageBox::Ok});
  window->actUndo->trigger();
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(answers.seen().size(), 1u) << "the confirmation only";
  EXPECT_EQ(ReadBytes(zip), original);
  for (int row = 0; row < window->Rows().rowCount(); ++row) EXPECT_EQ(TimeCell(*window, row), before[row]) << row;
  EXPECT_TRUE(window->actUndo->isEnabled());
  window->actUndoExecute();
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(ReadBytes(zip), changed);
  RunTool({"unzip", "-tq", zip.string()});
}

// An archive left in the middle of a change by a crash is put back before it is listed, and
// the user is told once.
TEST(UndoCommand, AnInterruptedChangeIsTakenBackBeforeTheListing) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(zip);
  LeaveInterruptedChange(zip, 10, {0x21, 0x43});
  ASSERT_NE(ReadBytes(zip), original);
  BoxAnswerer answers({QMessageBox::Ok});
  auto window = Listed(zip);
  ASSERT_EQ(answers.seen().size(), 1u);
  EXPECT_EQ(answers.seen()[0].text, Q("前回の変更が途中で中断されていたため、書庫を変更前の状態に戻しました。"));
  EXPECT_EQ(ReadBytes(zip), original);
  EXPECT_FALSE(fs::exists(dir / (zip.filename().string() + ".velmor-journal")));
}

}  // namespace
}  // namespace velmor::test
