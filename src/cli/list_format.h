#pragma once
// The two forms of `velmor-cli list`: tab-separated lines, and a JSON array.

#include <string>
#include <string_view>

#include "core/code_page.h"
#include "core/entry_time_text_cache.h"
#include "core/zip_header.h"

namespace velmor::cli {

// The lines of one listing, entry after entry. The time text of an entry is kept for the
// next one, which most often has the same time.
class ListFormatter {
 public:
  // "pos<TAB>size<TAB>time<TAB>name" and a line feed. Control characters in the name become
  // U+FFFD, so that every entry stays one line of four fields.
  void AppendTextLine(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage);

  // One JSON object: pos, format, level (LZH only), size (null for a folder), time (or
  // null), name, and name_hex (the name's bytes as stored in the record).
  // `moreMembers` (",\"key\":value...") is put in before the closing brace.
  void AppendJsonObject(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage,
                        std::string_view moreMembers = {});

 private:
  EntryTimeTextCache times_;
};

// The name as the text line shows it (and as set-time selects it): UTF-8, control characters
// turned into U+FFFD.
void AppendListedName(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage);

// A JSON string literal of UTF-8 text.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace velmor::cli
