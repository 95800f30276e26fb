// The list's rows, appended in blocks as a scan hands them over: each row is found where the
// order of appending put it, whatever block holds it, and a sort or a change reaches every row.

#include "ui/entry_list_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor::test {
namespace {

std::vector<ui::ListRow> Block(std::initializer_list<int> positions) {
  std::vector<ui::ListRow> rows;
  for (const int pos : positions) {
    ui::ListRow& row = rows.emplace_back();
    row.listed.headerPos = pos;
    row.caption = std::to_string(pos);
  }
  return rows;
}

std::vector<std::int64_t> Positions(const ui::EntryListModel& model) {
  std::vector<std::int64_t> positions;
  for (int row = 0; row < model.rowCount(); ++row) positions.push_back(model.Row(row).listed.headerPos);
  return positions;
}

TEST(EntryListModel, RowsAppendedInBlocksAreFoundInTheirOrder) {
  ui::EntryListModel model;
  model.Append(Block({5}));
  model.Append(Block({3, 9, 1}));
  model.Append({});
  model.Append(Block({7, 2}));
  EXPECT_EQ(Positions(model), (std::vector<std::int64_t>{5, 3, 9, 1, 7, 2}));
  EXPECT_EQ(model.data(model.index(3, ui::EntryListModel::kNameColumn), Qt::DisplayRole).toString(), "1");

  // Changes land on the rows named, in whichever block.
  model.SetChecked(0, true);
  model.SetChecked(4, true);
  EXPECT_EQ(model.CheckedCount(), 2);
  model.SetTimeTexts({{1, "a"}, {5, "b"}});
  model.SetTimeText(3, "c");
  EXPECT_EQ(model.Row(1).timeText, "a");
  EXPECT_EQ(model.Row(5).timeText, "b");
  EXPECT_EQ(model.Row(3).timeText, "c");

  // A sort joins the blocks; rows appended after it follow the sorted ones.
  model.Sort([](const ui::ListRow& a, const ui::ListRow& b) {
    return a.listed.headerPos < b.listed.headerPos ? -1 : a.listed.headerPos > b.listed.headerPos ? 1 : 0;
  });
  EXPECT_EQ(Positions(model), (std::vector<std::int64_t>{1, 2, 3, 5, 7, 9}));
  EXPECT_EQ(model.Row(0).timeText, "c");
  EXPECT_TRUE(model.Row(3).checked);
  EXPECT_TRUE(model.Row(4).checked);
  model.Append(Block({4}));
  EXPECT_EQ(Positions(model), (std::vector<std::int64_t>{1, 2, 3, 5, 7, 9, 4}));

  model.SetAllChecked(true);
  EXPECT_EQ(model.CheckedCount(), 7);
  for (int row = 0; row < model.rowCount(); ++row) EXPECT_TRUE(model.Row(row).checked) << row;

  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  model.Append(Block({8}));
  EXPECT_EQ(Positions(model), std::vector<std::int64_t>{8});
}

}  // namespace
}  // namespace velmor::test
