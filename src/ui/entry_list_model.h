#pragma once
// The rows of the entry list, kept in one vector: a table model, so that a list of a hundred
// thousand entries fills, sorts and scrolls without a widget item per row.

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
  const ListRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  const std::vector<ListRow>& Rows() const { return rows_; }

  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  int CheckedCount() const;
  void SetTimeText(int row, std::string text);

  // The column's alignment, which chooses how the column sorts.
  Qt::Alignment ColumnAlignment(int column) const { return alignments_[static_cast<std::size_t>(column)]; }

  // Reorders every row by `compare` (negative: the first goes before); rows that compare
  // equal keep their order. Selections and other persistent indexes follow their rows.
  void Sort(const std::function<int(const ListRow&, const ListRow&)>& compare);

  // The pictures rows point into (ImageList2).
  QList<QIcon>& Pictures() { return pictures_; }
  const QList<QIcon>& Pictures() const { return pictures_; }

 private:
  std::vector<ListRow> rows_;
  QList<QIcon> pictures_;
  std::array<Qt::Alignment, kColumnCount> alignments_;
  std::array<QString, kColumnCount> captions_;
  int checkedCount_ = 0;
};

}  // namespace velmor::ui
