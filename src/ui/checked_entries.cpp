#include "ui/checked_entries.h"

#include <algorithm>
#include <vector>

namespace velmor::ui {

namespace {

// The count comes first and ends at ':', so that no name can make two keys alike.
std::string Key(int occurrence, const std::string& name) { return std::to_string(occurrence) + ':' + name; }

}  // namespace

CheckedEntries CheckedEntries::Of(const EntryListModel& rows) {
  CheckedEntries checked;
  if (rows.CheckedCount() == 0) return checked;
  // The occurrences are counted in file order, whatever column the list is sorted by.
  std::vector<int> byPosition(static_cast<std::size_t>(rows.rowCount()));
  for (int i = 0; i < rows.rowCount(); ++i) byPosition[static_cast<std::size_t>(i)] = i;
  std::stable_sort(byPosition.begin(), byPosition.end(),
                   [&rows](int a, int b) { return rows.Row(a).listed.headerPos < rows.Row(b).listed.headerPos; });
  std::unordered_map<std::string, int> seen;
  for (const int i : byPosition) {
    const ListRow& row = rows.Row(i);
    const int occurrence = seen[row.listed.fileName]++;
    if (row.checked) checked.ticked_.insert(Key(occurrence, row.listed.fileName));
  }
  return checked;
}

void CheckedEntries::Mark(ListRow& row) {
  const int occurrence = seen_[row.listed.fileName]++;
  if (ticked_.contains(Key(occurrence, row.listed.fileName))) row.checked = true;
}

}  // namespace velmor::ui
