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
  std::string iconKey;     // "/", or "*" and the extension, in the name's own bytes
  std::string iconKeyText; // the key decoded, for the icon lookup
  int picture = -1;        // index in the list's pictures
  bool checked = false;
};

ListRow MakeListRow(const TZipHeader& entry, const CodePage& archiveCodePage);

}  // namespace velmor::ui
