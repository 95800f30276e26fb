#pragma once
// One row of the entry list: what it shows (the same texts as `velmor-cli list`), the raw
// name bytes it sorts by, and what the writer checks the entry against before a change.

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "core/code_page.h"
#include "core/zip_header.h"
#include "write/listed_entry.h"

namespace velmor::ui {

// A time cell's text held in the row itself: every row has one, and 19 bytes do not fit in a
// std::string without a heap block of its own. Texts longer than kCapacity bytes (no time
// text comes near it) are cut there.
class TimeCellText {
 public:
  static constexpr std::size_t kCapacity = 31;

  TimeCellText() = default;
  TimeCellText(std::string_view text) { assign(text); }  // NOLINT: a text in place of a string
  TimeCellText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: read as any text
  std::string str() const { return std::string(view()); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  friend bool operator==(const TimeCellText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const TimeCellText& a, const TimeCellText& b) { return a.view() == b.view(); }
  friend std::ostream& operator<<(std::ostream& out, const TimeCellText& text) { return out << text.view(); }

 private:
  void assign(std::string_view text) {
    size_ = static_cast<unsigned char>(text.size() < kCapacity ? text.size() : kCapacity);
    text.copy(bytes_.data(), size_);
  }

  std::array<char, kCapacity> bytes_{};
  unsigned char size_ = 0;
};

struct ListRow {
  ListedEntry listed;     // header position, name bytes and sizes as the scan saw them
  std::string caption;    // the name decoded, UTF-8, control characters shown as U+FFFD; see Caption()
  std::string sizeText;   // "#,##0", empty for a folder
  TimeCellText timeText;  // "yyyy/mm/dd hh:nn:ss", empty when the entry has no valid time
  int picture = -1;       // index in the list's pictures
  bool checked = false;
  // The decoded name is the name's bytes themselves (as for most names): `caption` stays empty
  // rather than hold a second copy of them.
  bool captionIsName = false;

  // The name as shown.
  std::string_view Caption() const { return captionIsName ? std::string_view(listed.fileName) : caption; }
};

ListRow MakeListRow(const TZipHeader& entry, const CodePage& archiveCodePage);
// The entry's kind, as the icon lookup's key: "/" for a folder, or "*" and the extension,
// decoded. Made once per entry by the scan's worker and kept for the first entry of each kind
// only, not in every row.
void AppendIconKeyText(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage);
// The same into a blank row where it is to stay: a scan's rows are built in place.
void FillListRow(ListRow& row, const TZipHeader& entry, const CodePage& archiveCodePage);

}  // namespace velmor::ui
