#include "ui/list_row.h"

#include <algorithm>

#include "core/entry_name_text.h"
#include "core/entry_row.h"

namespace velmor::ui {

namespace {

constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A name with a line feed or a tab would break the row's one line, as in the listing.
std::string WithoutControls(std::string text) {
  if (std::none_of(text.begin(), text.end(), IsControl)) return text;
  std::string shown;
  for (const char c : text) {
    if (IsControl(c)) {
      shown += kReplacementCharacter;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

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
  AppendNameText(caption, entry.FileName, nameCodePage);
  row.captionIsName = caption == entry.FileName && std::none_of(caption.begin(), caption.end(), IsControl);
  if (row.captionIsName) {
    row.caption.clear();
  } else {
    row.caption = WithoutControls(caption);
  }
  if (!IsFolderName(entry.FileName)) AppendSizeText(row.sizeText, entry.UncompressedSize());
  // Formatted in a text kept by the worker, so that no row allocates for its time.
  thread_local std::string timeText;
  timeText.clear();
  AppendEntryTimeText(timeText, entry);
  row.timeText = timeText;
  AppendNameText(row.iconKeyText, IconKey(entry.FileName, nameCodePage), nameCodePage);
}

}  // namespace velmor::ui
