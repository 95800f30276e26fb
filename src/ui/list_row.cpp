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
  const CodePage& nameCodePage = NameCodePage(entry, archiveCodePage);
  const EntryRow shown = MakeEntryRow(entry, archiveCodePage);
  ListRow row;
  row.listed = ListedEntryOf(entry);
  row.caption = WithoutControls(shown.name);
  row.sizeText = shown.sizeText;
  row.timeText = shown.timeText;
  row.iconKey = IconKey(entry.FileName, nameCodePage);
  row.iconKeyText = shown.iconKey;
  return row;
}

}  // namespace velmor::ui
