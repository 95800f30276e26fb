#pragma once
// The rows of the entry list: a table model, so that a list of a hundred thousand entries
// fills, sorts and scrolls without a widget item per row. Rows stay in the blocks they were
// appended in (a scan's batches), so that filling never moves a row, and a sort moves none
// either: it keeps the order they are shown in beside them.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include <array>
#include <functional>
#include <vector>

#include "ui/list_row.h"

namespace velmor::ui {

class EntryListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kNameColumn = 0;
  static constexpr int kSizeColumn = 1;
  static constexpr int kTimeColumn = 2;
  static constexpr int kColumnCount = 3;

  explicit EntryListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

  // Rows and their pictures go together: a new archive starts both empty.
  void Clear();
  // Rows added at the end, in the order given, with one insertion for all of them.
  void Append(std::vector<ListRow>&& rows);
  const ListRow& Row(int row) const;

  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  int CheckedCount() const;
  void SetTimeText(int row, std::string text);
  // Many rows' time cells at once, with one change notice for the span they cover.
  void SetTimeTexts(std::vector<std::pair<int, std::string>> cells);

  // The column's alignment, which chooses how the column sorts.
  Qt::Alignment ColumnAlignment(int column) const { return alignments_[static_cast<std::size_t>(column)]; }

  // Reorders every row by `compare` (negative: the first goes before); rows that compare
  // equal keep their order. Selections and other persistent indexes follow their rows.
  void Sort(const std::function<int(const ListRow&, const ListRow&)>& compare);
  // Shows the row that is now at order[i] at row i, for every i (a permutation of the rows).
  // Selections and other persistent indexes follow their rows.
  void Reorder(std::vector<int>&& order);

  // Every row in list order.
  template <typename F>
  void ForEachRowInListOrder(F&& f) const {
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) f(Row(row));
  }

  // The pictures rows point into (ImageList2).
  QList<QIcon>& Pictures() { return pictures_; }
  const QList<QIcon>& Pictures() const { return pictures_; }

 private:
  ListRow& At(int row);
  const ListRow& Stored(int stored) const;
  // Every row, in the order they are stored.
  template <typename F>
  void ForEachStoredRow(F&& f) {
    for (std::vector<ListRow>& block : blocks_) {
      for (ListRow& row : block) f(row);
    }
  }

  std::vector<std::vector<ListRow>> blocks_;  // none empty
  std::vector<int> blockEnds_;                // the stored row after each block's last
  // The stored row shown at each row, once a sort has ordered them; empty while they are shown
  // as stored. A sort replaces this list and moves no row.
  std::vector<int> shownOrder_;
  QList<QIcon> pictures_;
  std::array<Qt::Alignment, kColumnCount> alignments_;
  std::array<QString, kColumnCount> captions_;
  int checkedCount_ = 0;
};

}  // namespace velmor::ui
