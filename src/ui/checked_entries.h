#pragma once
// The ticks of the list carried over a new reading of the same archive: an entry is known by
// its name as stored and by how many entries of that name come before it in the file, so that
// entries still there keep their tick wherever they moved, and a new entry gets none.

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ui/entry_list_model.h"

namespace velmor::ui {

class CheckedEntries {
 public:
  // The ticked entries of `rows`, in whatever order the rows are sorted.
  static CheckedEntries Of(const EntryListModel& rows);

  bool empty() const { return ticked_.empty(); }
  // Called for each row of the new reading in file order: ticks it when the same entry was.
  void Mark(ListRow& row);

 private:
  std::unordered_set<std::string> ticked_;
  std::unordered_map<std::string, int> seen_;  // entries of each name met so far
};

}  // namespace velmor::ui
