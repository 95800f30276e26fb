/*
 * Serves archive entries to Qt's views as a flat table of name, size and time, with a tick box in
 * the name column. Rows arrive in batches, and each batch stays in its own block, so appending
 * doesn't move earlier rows. Sorting moves no row either: it only rewrites shownOrder_, which maps
 * a shown row to its stored number and, while empty, means the two are equal. Public methods take
 * shown rows, and Row and Stored turn them into a block and an offset. The count of ticks is kept
 * up to date with each change, so reading it needs no scan.
 */
#include "ui/entry_list_model.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "ui/utf8_text.h"
#include "ui/window_texts.h"

namespace velmor::ui {

namespace {}  // namespace

EntryListModel::EntryListModel(QObject* parent)
    : QAbstractTableModel(parent),
      alignments_{Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter},
      captions_{QString::fromUtf8(kNameColumnCaption), QString::fromUtf8(kSizeColumnCaption),
                QString::fromUtf8(kTimeColumnCaption)} {}

// blockEnds_ holds running totals, so its last value is the row count: blocks of 3 and 2 rows give
// 3 and 5. A valid parent is a cell, and cells have no children.
int EntryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || blockEnds_.empty() ? 0 : blockEnds_.back();
}

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListRow& row = Row(index.row());
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      if (column == kNameColumn) return Text(row.Caption());
      if (column == kSizeColumn) return Text(row.sizeText);
      return Text(row.timeText.view());
    case Qt::DecorationRole:
      // A picture number outside the list, such as a negative one, gives a row without an icon.
      if (column == kNameColumn && row.picture >= 0 && row.picture < pictures_.size()) return pictures_[row.picture];
      return {};
    case Qt::CheckStateRole:
      if (column == kNameColumn) return row.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      return static_cast<int>(alignments_[static_cast<std::size_t>(column)]);
    default:
      return {};
  }
}

// Ticks are the only thing a view can edit. The result is true even when the tick already had that
// value.
bool EntryListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kNameColumn || role != Qt::CheckStateRole) return false;
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == kNameColumn) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return captions_[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) return static_cast<int>(alignments_[static_cast<std::size_t>(section)]);
  return {};
}

bool EntryListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return false;
  if (role == Qt::TextAlignmentRole) {
    alignments_[static_cast<std::size_t>(section)] = Qt::Alignment(value.toInt());
  } else if (role == Qt::DisplayRole) {
    captions_[static_cast<std::size_t>(section)] = value.toString();
  } else {
    return false;
  }
  emit headerDataChanged(orientation, section, section);
  return true;
}

// Captions and alignments belong to the columns and outlive the rows.
void EntryListModel::Clear() {
  beginResetModel();
  blocks_.clear();
  blockEnds_.clear();
  shownOrder_.clear();
  pictures_.clear();
  checkedCount_ = 0;
  endResetModel();
}

void EntryListModel::Append(std::vector<ListRow>&& rows) {
  if (rows.empty()) return;
  const int first = rowCount();
  // Qt wants the last row inclusive, hence the -1; an empty batch would make an invalid range and
  // has already returned. The row count must not change before this call.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  checkedCount_ +=
      static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const ListRow& row) { return row.checked; }));
  blockEnds_.push_back(first + static_cast<int>(rows.size()));
  blocks_.push_back(std::move(rows));
  // Rows added to a sorted list are shown after the others, as they come.
  if (!shownOrder_.empty()) {
    for (int stored = first; stored < blockEnds_.back(); ++stored) shownOrder_.push_back(stored);
  }
  endInsertRows();
}

const ListRow& EntryListModel::Row(int row) const {
  return Stored(shownOrder_.empty() ? row : shownOrder_[static_cast<std::size_t>(row)]);
}

const ListRow& EntryListModel::Stored(int stored) const {
  // Blocks are few (a scan's batches): found by a binary search.
  const std::size_t block =
      blocks_.size() == 1 ? 0
                          : static_cast<std::size_t>(std::upper_bound(blockEnds_.begin(), blockEnds_.end(), stored) -
                                                     blockEnds_.begin());
  // The ends are exclusive, which is why upper_bound is used. With ends 3 and 5, stored row 3
  // falls in block 1, which starts at 3, so its offset is 0.
  const int start = block == 0 ? 0 : blockEnds_[block - 1];
  return blocks_[block][static_cast<std::size_t>(stored - start)];
}

ListRow& EntryListModel::At(int row) { return const_cast<ListRow&>(std::as_const(*this).Row(row)); }

void EntryListModel::SetChecked(int row, bool checked) {
  ListRow& target = At(row);
  // Without this return, setting the same tick twice would count it twice.
  if (target.checked == checked) return;
  target.checked = checked;
  checkedCount_ += checked ? 1 : -1;
  const QModelIndex cell = index(row, kNameColumn);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

void EntryListModel::SetAllChecked(bool checked) {
  ForEachStoredRow([checked](ListRow& row) { row.checked = checked; });
  checkedCount_ = checked ? rowCount() : 0;
  // An empty list has no last row to name, so it sends no signal.
  if (rowCount() > 0) emit dataChanged(index(0, kNameColumn), index(rowCount() - 1, kNameColumn), {Qt::CheckStateRole});
}

int EntryListModel::CheckedCount() const { return checkedCount_; }

void EntryListModel::SetTimeText(int row, std::string text) {
  At(row).timeText = std::move(text);
  const QModelIndex cell = index(row, kTimeColumn);
  emit dataChanged(cell, cell, {Qt::DisplayRole});
}

// Sends one signal for the span from the lowest to the highest row given, instead of one per cell.
// Rows in between may be redrawn though unchanged.
void EntryListModel::SetTimeTexts(std::vector<std::pair<int, std::string>> cells) {
  if (cells.empty()) return;
  int first = cells.front().first;
  int last = first;
  for (auto& [row, text] : cells) {
    At(row).timeText = std::move(text);
    first = std::min(first, row);
    last = std::max(last, row);
  }
  emit dataChanged(index(first, kTimeColumn), index(last, kTimeColumn), {Qt::DisplayRole});
}

void EntryListModel::Sort(const std::function<int(const ListRow&, const ListRow&)>& compare) {
  std::vector<int> order(static_cast<std::size_t>(rowCount()));
  std::iota(order.begin(), order.end(), 0);
  // Compares rows as shown now, and equal rows keep their present order, so sorting by size and
  // then by name leaves equal names ordered by size.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(Row(a), Row(b)) < 0; });
  Reorder(std::move(order));
}

// order[i] is the currently shown row that moves to place i, and must name every row exactly once.
void EntryListModel::Reorder(std::vector<int>&& order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(order.size());
  // The inverse, from old place to new: order 2, 0, 1 gives 1, 2, 0. It has to be built before
  // order is rewritten to stored numbers below.
  for (std::size_t i = 0; i < order.size(); ++i) newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
  // From rows as shown to rows as stored.
  if (!shownOrder_.empty()) {
    // If the shown order was 1, 0, 2, then order 2, 0, 1 becomes 2, 1, 0.
    for (int& row : order) row = shownOrder_[static_cast<std::size_t>(row)];
  }
  shownOrder_ = std::move(order);
  // Read after layoutAboutToBeChanged, because views may create persistent indexes in answer to
  // that signal. Moving them keeps selection and current row on the same entries.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before) {
    after.push_back(index(newRowOf[static_cast<std::size_t>(old.row())], old.column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace velmor::ui
