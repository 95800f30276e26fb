#pragma once
// The order a header click gives the rows, from one small key per row made before the sort:
// a comparison then reads two keys side by side instead of two rows scattered in memory. The
// order is the one a stable sort by ListView1Compare's rule gives (the tests compare them).

#include <vector>

#include "ui/entry_list_model.h"

namespace velmor::ui {

struct ListSortRule {
  int column = EntryListModel::kNameColumn;
  bool numeric = false;     // the column holds numbers (it is right-aligned)
  bool descending = false;  // the rule's order turned round; equal rows keep their order
};

// order[i] is the row (as the rows are now) that goes to row i.
std::vector<int> SortedRowOrder(const EntryListModel& model, const ListSortRule& rule);

}  // namespace velmor::ui
