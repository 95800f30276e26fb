#pragma once
// One row of the entry list: what it shows (the same texts as `velmor-cli list`), the raw
// name bytes it sorts by, and what the writer checks the entry against before a change.

#include <string>

#include "core/code_page.h"
#include "core/zip_header.h"
#include "write/listed_entry.h"

namespace velmor::ui {

struct ListRow {
  ListedEntry listed;      // header position, name bytes and sizes as the scan saw them
  std::string caption;     // the name decoded, UTF-8, control characters shown as U+FFFD
  std::string sizeText;    // "#,##0", empty for a folder
  std::string timeText;    // "yyyy/mm/dd hh:nn:ss", empty when the entry has no valid time
  std::string iconKeyText; // "/", or "*" and the extension, decoded: the icon lookup's key
  int picture = -1;        // index in the list's pictures
  bool checked = false;
};

ListRow MakeListRow(const TZipHeader& entry, const CodePage& archiveCodePage);
// The same into a blank row where it is to stay: a scan's rows are built in place.
void FillListRow(ListRow& row, const TZipHeader& entry, const CodePage& archiveCodePage);

}  // namespace velmor::ui
