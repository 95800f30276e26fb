// The list's rows, appended in blocks as a scan hands them over: each row is found where the
// order of appending put it, whatever block holds it, and a sort or a change reaches every row.

#include "ui/entry_list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "ui/list_compare.h"
#include "ui/list_sort_order.h"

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

  // A sort orders rows in every block; rows appended after it follow the sorted ones, and a
  // second sort orders them all again.
  model.Sort([](const ui::ListRow& a, const ui::ListRow& b) {
    return a.listed.headerPos < b.listed.headerPos ? -1 : a.listed.headerPos > b.listed.headerPos ? 1 : 0;
  });
  EXPECT_EQ(Positions(model), (std::vector<std::int64_t>{1, 2, 3, 5, 7, 9}));
  EXPECT_EQ(model.Row(0).timeText, "c");
  EXPECT_TRUE(model.Row(3).checked);
  EXPECT_TRUE(model.Row(4).checked);
  model.Append(Block({4}));
  EXPECT_EQ(Positions(model), (std::vector<std::int64_t>{1, 2, 3, 5, 7, 9, 4}));
  model.SetChecked(6, true);
  model.Sort([](const ui::ListRow& a, const ui::ListRow& b) {
    return a.listed.headerPos > b.listed.headerPos ? -1 : a.listed.headerPos < b.listed.headerPos ? 1 : 0;
  });
  EXPECT_EQ(Positions(model), (std::vector<std::int64_t>{9, 7, 5, 4, 3, 2, 1}));
  EXPECT_TRUE(model.Row(3).checked);
  EXPECT_EQ(model.Row(6).timeText, "c");

  model.SetAllChecked(true);
  EXPECT_EQ(model.CheckedCount(), 7);
  for (int row = 0; row < model.rowCount(); ++row) EXPECT_TRUE(model.Row(row).checked) << row;

  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  model.Append(Block({8}));
  EXPECT_EQ(Positions(model), std::vector<std::int64_t>{8});
}

// Size cells sort by their numbers from a key per row, in the order a stable sort by the list's
// rule gives: numbers when both cells hold text (within the rule's tolerance, which numbers
// past 10^16 need), else the empty cell first. Equal rows keep their order both ways round.
TEST(SortedRowOrder, SizeCellsAsTheRuleOrdersThem) {
  const std::vector<std::vector<std::string>> columns = {
      {"1,000", "", "999", "0", "", "1,000", "abc", "12"},
      {"10,000,000,000,000,000,001", "10,000,000,000,000,000,000", "", "5", "9,999,999,999,999,999,999", "5", "1.5",
       "-3"},
  };
  for (const auto& cells : columns) {
    ui::EntryListModel model;
    std::vector<ui::ListRow> rows;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      ui::ListRow& row = rows.emplace_back();
      row.listed.headerPos = static_cast<std::int64_t>(i);
      row.sizeText = cells[i];
    }
    model.Append(std::move(rows));
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(cells.front() + (descending ? ", descending" : ""));
      std::vector<int> expected(cells.size());
      std::iota(expected.begin(), expected.end(), 0);
      std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const std::string& x = cells[static_cast<std::size_t>(a)];
        const std::string& y = cells[static_cast<std::size_t>(b)];
        const int order = !x.empty() && !y.empty() ? ui::CompareNumbers(ui::ExtractNumber(x), ui::ExtractNumber(y))
                                                   : ui::CompareText(x, y);
        return descending ? order > 0 : order < 0;
      });
      ui::ListSortRule rule;
      rule.column = ui::EntryListModel::kSizeColumn;
      rule.numeric = true;
      rule.descending = descending;
      EXPECT_EQ(ui::SortedRowOrder(model, rule), expected);
    }
  }
}

}  // namespace
}  // namespace velmor::test
