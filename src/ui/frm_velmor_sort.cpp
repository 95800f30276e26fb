// Sorting by a header click, selecting all or none, and a selected row's time loaded into
// the pickers.

#include <QAction>
#include <QDateEdit>
#include <QTableView>
#include <QTimeEdit>

#include "core/calendar.h"
#include "ui/frm_velmor.h"
#include "ui/list_compare.h"
#include "ui/list_sort_order.h"
#include "ui/picker_time.h"

namespace velmor::ui {

namespace {

// The sort state lives on the list for as long as the list does; never set reads as 0.
constexpr const char* kColProperty = "Col";
constexpr const char* kOrdProperty = "Ord";

std::string_view Cell(const ListRow& row, int column) {
  return column == EntryListModel::kSizeColumn ? std::string_view(row.sizeText) : row.timeText.view();
}

}  // namespace

void TfrmVelmor::ListView1ColumnClick(int column) {
  ListView1->setProperty(kColProperty, column);
  ListView1->setProperty(kOrdProperty, (ListView1->property(kOrdProperty).toInt() + 1) & 1);
  // Read once for the whole sort (nothing changes them meanwhile): a property lookup per
  // comparison would cost more than the comparison itself.
  sortColumn_ = ListView1->property(kColProperty).toInt();
  sortOrder_ = ListView1->property(kOrdProperty).toInt();
  // In ListView1Compare's order, from a key per row: a comparison of two rows themselves,
  // scattered in memory, would cost a million-row list seconds.
  ListSortRule rule;
  rule.column = sortColumn_;
  rule.numeric = sortColumn_ > EntryListModel::kNameColumn &&
                 (model_->ColumnAlignment(sortColumn_) & Qt::AlignHorizontal_Mask) == Qt::AlignRight;
  rule.descending = sortOrder_ != 1;
  model_->Reorder(SortedRowOrder(*model_, rule));
}

int TfrmVelmor::ListView1Compare(const ListRow& item1, const ListRow& item2) const {
  const int column = sortColumn_;
  int compare = 0;
  if (column <= EntryListModel::kNameColumn) {
    compare = CompareText(item1.listed.fileName, item2.listed.fileName);
  } else {
    const std::string_view a = Cell(item1, column);
    const std::string_view b = Cell(item2, column);
    // The column's alignment chooses the rule: right-aligned columns hold numbers.
    if (!a.empty() && !b.empty() && (model_->ColumnAlignment(column) & Qt::AlignHorizontal_Mask) == Qt::AlignRight) {
      compare = CompareNumbers(ExtractNumber(a), ExtractNumber(b));
    } else {
      compare = CompareText(a, b);
    }
  }
  return sortOrder_ == 1 ? compare : -compare;
}

void TfrmVelmor::actSelectExecute() {
  const int rows = model_->rowCount();
  model_->SetAllChecked(model_->CheckedCount() < rows);
}

void TfrmVelmor::ListView1SelectItem(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // While a scan runs the pickers show nothing, and its end loads them anyway: a row selected
  // meanwhile leaves them blank.
  if (pickersBlank_) return;
  // A cell that does not read as a time leaves the pickers as they are, silently.
  const auto time = ParseDateTimeText(model_->Row(row).timeText.str());
  if (!time) return;
  const QDateTime value = ToQDateTime(*time);
  if (!value.isValid()) return;
  SetPickerValue(*DateTimePicker1, value);
  DateTimePicker2->setTime(value.time());
}

}  // namespace velmor::ui
