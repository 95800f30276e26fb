// The open archive changed by another program: the window says so and reads it again on
// 再読み込み, the entries still there keeping their ticks; its own changes are no such news.

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>

#include <set>

#include "support/tool_archives.h"
#include "window_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using ui::TfrmVelmor;

const char* const kChanged = "書庫が変更されました。F5 で読み直せます。";
const char* const kGone = "書庫が移動または削除されました。";

std::unique_ptr<TfrmVelmor> Listed(const fs::path& archive) {
  auto window = MakeWindow({Q(archive)});
  EXPECT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(window->State(), 3);
  return window;
}

// Waits for the notice of an outside change; empty when none came.
QString Notice(TfrmVelmor& window, int timeoutMs = 5000) {
  (void)QTest::qWaitFor([&] { return !window.StatusPanel1->text().isEmpty(); }, timeoutMs);
  return window.StatusPanel1->text();
}

void Tick(TfrmVelmor& window, const std::set<std::string>& names) {
  for (int row = 0; row < window.Rows().rowCount(); ++row) {
    if (names.contains(window.Rows().Row(row).listed.fileName)) window.Rows().SetChecked(row, true);
  }
}

// Each entry's name, with its tick and time as the list shows them, in list order.
std::vector<std::string> Shown(TfrmVelmor& window) {
  std::vector<std::string> rows;
  for (int row = 0; row < window.Rows().rowCount(); ++row) {
    const ui::ListRow& shown = window.Rows().Row(row);
    rows.push_back((shown.checked ? "[x] " : "[ ] ") + shown.listed.fileName + " " + shown.timeText.str());
  }
  return rows;
}

// Python's zipfile writes `names` (duplicates allowed), every entry dated 2001-02-03 04:05:06.
void WriteZip(const fs::path& path, const std::vector<std::string>& names) {
  std::vector<std::string> command{"python3", "-c",
                                   "import sys, zipfile, warnings\n"
                                   "warnings.simplefilter('ignore')\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                   "    for n in sys.argv[2:]:\n"
                                   "        z.writestr(zipfile.ZipInfo(n, (2001, 2, 3, 4, 5, 6)), 'x')\n",
                                   path.string()};
  command.insert(command.end(), names.begin(), names.end());
  RunTool(command);
}

TEST(ArchiveWatch, ChangeByTheCommandLineIsToldAndReloadKeepsTheTicks) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "three.zip", 3);
  auto window = Listed(zip);
  EXPECT_EQ(window->actReload->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_TRUE(window->actReload->isEnabled());
  Tick(*window, {"f000000.txt", "f000002.txt"});
  EXPECT_TRUE(window->StatusPanel1->text().isEmpty());

  const ProcessResult changed = RunCli({"set-time", "--time", "2020/01/02 03:04:06", "f000000.txt", zip.string()});
  ASSERT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_EQ(Notice(*window), Q(kChanged));
  // Only the notice: the rows wait for the user.
  EXPECT_EQ(window->Rows().Row(0).timeText.str(), "2001/02/03 04:05:06");

  window->actReload->trigger();
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(Shown(*window),
            (std::vector<std::string>{"[x] f000000.txt 2020/01/02 03:04:06", "[ ] f000001.txt 2001/02/03 04:05:06",
                                      "[x] f000002.txt 2001/02/03 04:05:06"}));
  EXPECT_EQ(window->Rows().CheckedCount(), 2);
  EXPECT_TRUE(window->StatusPanel1->text().isEmpty());
  EXPECT_EQ(window->StatusText(), Q("3 件見つかりました。"));
}

// An archive written anew and renamed over the old one, as archivers do: entries are known by
// their name and by which of the entries of that name they are, whatever the list's order.
TEST(ArchiveWatch, ReplacedArchiveKeepsTheTicksOfEntriesStillThere) {
  TempDir dir;
  const fs::path zip = dir / "names.zip";
  WriteZip(zip, {"a.txt", "dup.txt", "b.txt", "dup.txt", "gone.txt"});
  auto window = Listed(zip);
  window->ListView1ColumnClick(0);  // sorted by name: the two dup.txt side by side
  Tick(*window, {"a.txt", "gone.txt"});
  // The second dup.txt in the file, wherever the sort put it.
  for (int row = 0; row < window->Rows().rowCount(); ++row) {
    if (window->Rows().Row(row).listed.fileName == "dup.txt" && window->Rows().Row(row).listed.headerPos > 0) {
      int before = 0;
      for (int other = 0; other < window->Rows().rowCount(); ++other) {
        const ui::ListRow& r = window->Rows().Row(other);
        if (r.listed.fileName == "dup.txt" && r.listed.headerPos < window->Rows().Row(row).listed.headerPos) ++before;
      }
      if (before == 1) window->Rows().SetChecked(row, true);
    }
  }
  const fs::path fresh = dir / "fresh.zip";
  WriteZip(fresh, {"new.txt", "dup.txt", "b.txt", "dup.txt", "a.txt"});
  fs::rename(fresh, zip);
  EXPECT_EQ(Notice(*window), Q(kChanged));

  window->actReload->trigger();
  ASSERT_TRUE(WaitForScanEnd(*window));
  std::vector<std::string> ticked;
  for (int row = 0; row < window->Rows().rowCount(); ++row) {
    const ui::ListRow& r = window->Rows().Row(row);
    if (r.checked) ticked.push_back(r.listed.fileName + "@" + std::to_string(r.listed.headerPos));
  }
  std::vector<std::int64_t> dupPositions;
  std::int64_t aPosition = -1;
  for (int row = 0; row < window->Rows().rowCount(); ++row) {
    const ui::ListRow& r = window->Rows().Row(row);
    if (r.listed.fileName == "dup.txt") dupPositions.push_back(r.listed.headerPos);
    if (r.listed.fileName == "a.txt") aPosition = r.listed.headerPos;
  }
  ASSERT_EQ(dupPositions.size(), 2u);
  const std::int64_t secondDup = std::max(dupPositions[0], dupPositions[1]);
  std::sort(ticked.begin(), ticked.end());
  EXPECT_EQ(ticked,
            (std::vector<std::string>{"a.txt@" + std::to_string(aPosition), "dup.txt@" + std::to_string(secondDup)}));

  // The renamed-over file is watched in its turn.
  WriteZip(fresh, {"other.txt"});
  fs::rename(fresh, zip);
  EXPECT_EQ(Notice(*window), Q(kChanged));
}

TEST(ArchiveWatch, RemovedArchiveIsToldAndReloadRefusesItKeepingTheList) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "two.zip", 2);
  auto window = Listed(zip);
  Tick(*window, {"f000001.txt"});
  fs::remove(zip);
  EXPECT_EQ(Notice(*window), Q(kGone));
  BoxAnswerer answers;
  window->actReload->trigger();
  ASSERT_TRUE(WaitForScanEnd(*window));
  ASSERT_EQ(answers.seen().size(), 1u);
  EXPECT_TRUE(answers.seen()[0].text.startsWith(Q("ファイルが開けません。"))) << answers.seen()[0].text.toStdString();
  EXPECT_EQ(window->Rows().rowCount(), 2);
  EXPECT_EQ(window->Rows().CheckedCount(), 1);
  EXPECT_EQ(window->State(), 3);
}

// The window's own writes (the entries, the archive's time, an undo) are no change by another
// program, and nor is the journal they write beside the archive.
TEST(ArchiveWatch, OwnChangesAreNotTold) {
  TempDir dir;
  const fs::path zip = MakeNumberedZip(dir / "own.zip", 2);
  auto window = Listed(zip);
  Tick(*window, {"f000000.txt"});
  window->DateTimePicker1->setDate(QDate(2015, 5, 6));
  window->DateTimePicker2->setTime(QTime(7, 8, 10));
  BoxAnswerer answers;
  window->actChange->trigger();
  EXPECT_EQ(window->Rows().Row(0).timeText.str(), "2015/05/06 07:08:10");
  EXPECT_EQ(Notice(*window, 500), QString());
  window->actArcChange->trigger();
  EXPECT_EQ(Notice(*window, 500), QString());
  window->actUndo->trigger();
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(Notice(*window, 500), QString());
  EXPECT_EQ(answers.seen().size(), 3u) << "three confirmations, no warning";
  for (const auto& seen : answers.seen()) EXPECT_NE(seen.icon, QMessageBox::Warning) << seen.text.toStdString();
}

}  // namespace
}  // namespace velmor::test
