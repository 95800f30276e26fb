#include "ui/list_row.h"

#include "core/entry_name_text.h"
#include "core/entry_row.h"

namespace velmor::ui {

ListRow MakeListRow(const TZipHeader& entry, const CodePage& archiveCodePage) {
  ListRow row;
  FillListRow(row, entry, archiveCodePage);
  return row;
}

void FillListRow(ListRow& row, const TZipHeader& entry, const CodePage& archiveCodePage) {
  // The texts of `velmor-cli list`, built the way it builds them (each appended in place, the
  // name's code page found once): the worker makes a row per entry of the largest archives.
  const CodePage& nameCodePage = NameCodePage(entry, archiveCodePage);
  AssignListedEntry(row.listed, entry);
  // Decoded in a text kept by the worker: a name that decodes to its own bytes is not copied.
  thread_local std::string caption;
  caption.clear();
  // A name with a line feed or a tab would break the row's one line, as in the listing.
  AppendShownName(caption, entry.FileName, nameCodePage);
  row.captionIsName = caption == entry.FileName;
  if (row.captionIsName) {
    row.caption.clear();
  } else {
    row.caption = caption;
  }
  if (!IsFolderName(entry.FileName)) AppendSizeText(row.sizeText, entry.UncompressedSize());
  // Formatted in a text kept by the worker, so that no row allocates for its time.
  thread_local std::string timeText;
  timeText.clear();
  AppendEntryTimeText(timeText, entry);
  row.timeText = timeText;
}

void AppendIconKeyText(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  const CodePage& nameCodePage = NameCodePage(entry, archiveCodePage);
  AppendNameText(out, IconKey(entry.FileName, nameCodePage), nameCodePage);
}

}  // namespace velmor::ui
