// Sorting by header clicks, select all or none, and the pickers loaded from a selected row.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimeEdit>

#include <algorithm>
#include <random>

#include "support/byte_fixtures.h"
#include "support/tool_archives.h"
#include "window_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;
using ui::TfrmVelmor;

// Reads the display text through the model, so the result follows the current row order and
// changes with each sort. An empty list gives an empty vector.
std::vector<std::string> Column(TfrmVelmor& window, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < window.Rows().rowCount(); ++row) {
    cells.push_back(window.Rows().index(row, column).data().toString().toStdString());
  }
  return cells;
}

// A failed wait is recorded with EXPECT_TRUE because gtest's fatal assertions need a function that
// returns void. The window is returned even then, and the calling test goes on.
std::unique_ptr<TfrmVelmor> Listed(const fs::path& archive) {
  auto window = MakeWindow({Q(archive)});
  EXPECT_TRUE(WaitForScanEnd(*window));
  return window;
}

// The five entries are stored in name order, which is also the scan order, so row 0 is big.bin and
// row 2 is small.bin; several tests rely on these numbers. The years run in another order than
// names or sizes, so sorting by one column can't pass for sorting by another.
class ListSorting : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sizes 1000 and 999 sit on either side of the thousands separator: as numbers 999 comes
    // first, as text "1,000" does.
    zip_ = MakePythonZip(dir_, {
                                   {"big.bin", std::string(1000, 'b'), false, "2003-01-01 00:00:00"},
                                   {"docs/", "", false, "2001-01-01 00:00:00"},
                                   {"small.bin", std::string(999, 's'), false, "2002-01-01 00:00:00"},
                                   {"sub/", "", false, "2004-01-01 00:00:00"},
                                   {"zero.bin", "", false, "2000-01-01 00:00:00"},
                               });
  }
  TempDir dir_;
  fs::path zip_;
};

TEST_F(ListSorting, SizesSortAsNumbersWithFoldersFirst) {
  auto window = Listed(zip_);
  window->ListView1ColumnClick(1);
  EXPECT_EQ(Column(*window, 0), (std::vector<std::string>{"docs/", "sub/", "zero.bin", "small.bin", "big.bin"}));
  EXPECT_EQ(Column(*window, 1), (std::vector<std::string>{"", "", "0", "999", "1,000"}));
  // The second click on the same column reverses the order, which puts the folders, with their
  // empty size cells, last.
  window->ListView1ColumnClick(1);
  EXPECT_EQ(Column(*window, 1), (std::vector<std::string>{"1,000", "999", "0", "", ""}));
}

TEST_F(ListSorting, TheColumnsAlignmentChoosesTheRule) {
  auto window = Listed(zip_);
  // Left-aligned, the size column sorts as text: "1,000" before "999".
  window->Rows().setHeaderData(1, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
  window->ListView1ColumnClick(1);
  EXPECT_EQ(Column(*window, 1), (std::vector<std::string>{"", "", "0", "1,000", "999"}));
}

TEST_F(ListSorting, TimesSortInTimeOrder) {
  auto window = Listed(zip_);
  // Folders get no special place in this column: docs/ (2001) falls between zero.bin (2000) and
  // small.bin (2002).
  window->ListView1ColumnClick(2);
  EXPECT_EQ(Column(*window, 0), (std::vector<std::string>{"zero.bin", "docs/", "small.bin", "big.bin", "sub/"}));
}

TEST(ListSortingNames, FoldLettersAndCompareBytes) {
  TempDir dir;
  const fs::path zip = MakePythonZip(dir, {{"a_b", "1"}, {"abc.txt", "2"}, {"ab", "3"}, {"ABC.TXT", "4"}});
  auto window = Listed(zip);
  // The place of "a_b" shows which way letters fold. As capitals, 'B' (0x42) is below '_' (0x5F),
  // so "a_b" comes last; folded to small letters, 'b' (0x62) would be above it and "a_b" would
  // come first.
  window->ListView1ColumnClick(0);
  // abc.txt and ABC.TXT are equal and keep their order.
  EXPECT_EQ(Column(*window, 0), (std::vector<std::string>{"ab", "abc.txt", "ABC.TXT", "a_b"}));
}

// A header click sorts from a key per row; the order is the one a stable sort by the
// comparison rule itself gives, for names that tie far into their bytes, differ in case only
// or in bytes past "z", and for empty, equal and large cells, both ways round.
TEST(ListSortingKeys, GiveTheComparisonRulesOwnOrder) {
  // The fixed seed gives the same 400 entries on every run, so a failing row can be reproduced.
  std::mt19937 random(11);
  const std::string alphabet[] = {"a", "A", "b", "_", "z", "{", "\x80", "\xFF", "/", "1", "0123456789abcdef"};
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 400; ++i) {
    std::string name;
    const int parts = 1 + static_cast<int>(random() % 6);
    for (int p = 0; p < parts; ++p) name += alphabet[random() % std::size(alphabet)];
    if (random() % 5 == 0) name += "/";
    // Only four different values are shared by 400 rows, so the time column is full of ties that
    // only a stable sort keeps in order.
    const std::uint32_t dos = 0x2A43'20A3 + static_cast<std::uint32_t>(random() % 4) * 0x10000;
    entries.push_back({name, Bytes(random() % 3 == 0 ? 0 : random() % 5000, 'x'), dos});
  }
  TempDir dir;
  const fs::path zip = dir / "keys.zip";
  WriteBytes(zip, BuildZip(entries).bytes);
  auto window = Listed(zip);
  ASSERT_EQ(window->Rows().rowCount(), 400);
  // Each click sorts the order left by the one before, so ties carry over from earlier columns.
  // The direction flips as well: column 2 is ascending on the third click and descending on the
  // sixth.
  for (const int column : {0, 1, 2, 1, 0, 2}) {
    SCOPED_TRACE("column " + std::to_string(column));
    std::vector<ui::ListRow> before;
    // The rows are copied before the click because both sorts must start from the same order for
    // their ties to agree.
    for (int row = 0; row < window->Rows().rowCount(); ++row) before.push_back(window->Rows().Row(row));
    window->ListView1ColumnClick(column);
    // This has to follow the click: ListView1Compare takes only two rows, so the column and
    // direction come from the state the click has just set.
    std::stable_sort(before.begin(), before.end(),
                     [&](const ui::ListRow& a, const ui::ListRow& b) { return window->ListView1Compare(a, b) < 0; });
    for (int row = 0; row < window->Rows().rowCount(); ++row) {
      // Rows are matched by header position, since names can repeat and equal text would hide two
      // tied rows that changed places.
      ASSERT_EQ(window->Rows().Row(row).listed.headerPos, before[static_cast<std::size_t>(row)].listed.headerPos)
          << "row " << row;
    }
  }
}

TEST_F(ListSorting, DirectionFlipsOnEveryClickAndLastsAcrossArchives) {
  auto window = Listed(zip_);
  const auto ord = [&] { return window->ListView1->property("Ord").toInt(); };
  const auto col = [&] { return window->ListView1->property("Col").toInt(); };
  // Checked with isValid() because toInt() gives 0 for a missing property too, the same value as
  // descending.
  EXPECT_FALSE(window->ListView1->property("Ord").isValid());
  struct Click {
    int column;
    int ord;
    std::string first;
  };
  // The third click shows that ties keep the earlier order: the time column, descending, left sub/
  // (2004) above docs/ (2001), and both have an empty size. Sorting from scan order would put
  // docs/ first.
  const std::vector<Click> clicks{
      {0, 1, "big.bin"},  // ascending
      {2, 0, "sub/"},     // another column: descending, not a fresh start
      {1, 1, "sub/"},     // ascending again; the folders keep their last order
      {1, 0, "big.bin"},
  };
  for (const Click& click : clicks) {
    window->ListView1ColumnClick(click.column);
    EXPECT_EQ(col(), click.column);
    EXPECT_EQ(ord(), click.ord);
    EXPECT_EQ(Column(*window, 0).front(), click.first) << click.column;
  }
  // A new archive keeps the sort state and lists in scan order.
  window->OpenArchive(Q(zip_));
  ASSERT_TRUE(WaitForScanEnd(*window));
  EXPECT_EQ(col(), 1);
  EXPECT_EQ(ord(), 0);
  EXPECT_EQ(Column(*window, 0).front(), "big.bin");
  window->ListView1ColumnClick(0);
  EXPECT_EQ(ord(), 1);
}

TEST_F(ListSorting, ChecksAndSelectionFollowTheirRows) {
  auto window = Listed(zip_);
  window->Rows().SetChecked(0, true);  // big.bin
  window->ListView1->selectRow(2);     // small.bin
  // Ascending sizes move big.bin from row 0 to 4 and small.bin from row 2 to 3, so a tick or
  // selection tied to a row number would end up on another entry.
  window->ListView1ColumnClick(1);
  const auto rows = Column(*window, 0);
  const int big = int(std::find(rows.begin(), rows.end(), "big.bin") - rows.begin());
  const int small = int(std::find(rows.begin(), rows.end(), "small.bin") - rows.begin());
  EXPECT_TRUE(window->Rows().Row(big).checked);
  EXPECT_EQ(window->Rows().CheckedCount(), 1);
  const QModelIndexList selected = window->ListView1->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].row(), small);
}

TEST_F(ListSorting, SelectAllOrNone) {
  auto window = Listed(zip_);
  struct Step {
    std::vector<int> checkFirst;
    int checkedAfter;
  };
  // Each step starts from the ticks the last one left: none ticked gives 5, all ticked gives 0,
  // and two of five ticked counts as not all, so it gives 5.
  const std::vector<Step> steps{{{}, 5}, {{}, 0}, {{1, 3}, 5}};
  for (const Step& step : steps) {
    for (const int row : step.checkFirst) window->Rows().SetChecked(row, true);
    window->actSelect->trigger();
    EXPECT_EQ(window->Rows().CheckedCount(), step.checkedAfter);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(window->Rows().Row(row).checked, step.checkedAfter == 5);
  }
  // The pop-up menu's item runs the same command.
  window->SelectAll1->trigger();
  EXPECT_EQ(window->Rows().CheckedCount(), 0);
}

TEST_F(ListSorting, SelectingOrUnselectingARowLoadsItsTime) {
  auto window = Listed(zip_);
  const auto pickers = [&] { return QDateTime(window->DateTimePicker1->date(), window->DateTimePicker2->time()); };
  window->ListView1->selectRow(2);
  EXPECT_EQ(pickers(), QDateTime(QDate(2002, 1, 1), QTime(0, 0)));
  window->ListView1->selectRow(0);
  EXPECT_EQ(pickers(), QDateTime(QDate(2003, 1, 1), QTime(0, 0)));
  // The user picks another time; unselecting the row loads its time again.
  window->DateTimePicker1->setDate(QDate(2020, 2, 2));
  window->DateTimePicker2->setTime(QTime(1, 2, 3));
  // Without the edits just above, the pickers would still show row 0's time and the check would
  // pass even if unselecting loaded nothing.
  window->ListView1->clearSelection();
  EXPECT_EQ(pickers(), QDateTime(QDate(2003, 1, 1), QTime(0, 0)));
}

TEST(ListSelection, ARowWithoutATimeLeavesThePickersAlone) {
  TempDir dir;
  // Python writes the DOS date 0 for 1980-00-00, which is no valid date: the row has no time.
  const fs::path zip = MakePythonZip(dir, {{"dated.txt", "1", false, "2005-05-05 05:05:04"}, {"later.txt", "2"}});
  // The last central directory record belongs to later.txt, row 1. Its time and date fields, four
  // bytes from offset 12, are zeroed.
  const std::string script =
      "import sys\n"
      "data = bytearray(open(sys.argv[1], 'rb').read())\n"
      "i = data.rfind(b'PK\\x01\\x02')\n"
      "data[i + 12:i + 16] = b'\\x00\\x00\\x00\\x00'\n"
      "open(sys.argv[1], 'wb').write(data)\n";
  RunTool({"python3", "-c", script, zip.string()});
  auto window = Listed(zip);
  ASSERT_EQ(window->Rows().rowCount(), 2);
  ASSERT_EQ(window->Rows().Row(1).timeText, "");
  window->ListView1->selectRow(0);
  const QDateTime before(window->DateTimePicker1->date(), window->DateTimePicker2->time());
  EXPECT_EQ(before, QDateTime(QDate(2005, 5, 5), QTime(5, 5, 4)));
  BoxAnswerer answers;
  // The handler is called directly because selectRow(1) would also unselect row 0, and unselecting
  // loads a time too.
  window->ListView1SelectItem(1);
  EXPECT_EQ(QDateTime(window->DateTimePicker1->date(), window->DateTimePicker2->time()), before);
  // Lets queued events run first, so that a message box opened late would still be seen.
  QApplication::processEvents();
  EXPECT_TRUE(answers.seen().empty());
}

// What a screen reader is told: each picker by its own name, and whether a row is ticked.
TEST(ListAccessibility, PickersHaveTheirOwnNamesAndRowsTellTheirTick) {
  TempDir dir;
  auto window = Listed(MakeNumberedZip(dir / "two.zip", 2));
  const auto nameOf = [](QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // A widget without an accessible interface gives an empty name, which fails the comparison
    // instead of crashing the test.
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
  };
  EXPECT_EQ(nameOf(window->DateTimePicker1), Q("日付"));
  EXPECT_EQ(nameOf(window->DateTimePicker2), Q("時刻"));

  window->Rows().SetChecked(1, true);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(window->ListView1);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->tableInterface(), nullptr);
  // Row 0 stays unticked, so the loop covers both states.
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row);
    QAccessibleInterface* cell = list->tableInterface()->cellAt(row, ui::EntryListModel::kNameColumn);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->state().checkable);
    EXPECT_EQ(static_cast<bool>(cell->state().checked), row == 1);
  }
}

}  // namespace
}  // namespace velmor::test
