#include "cli/list_format.h"

#include <algorithm>
#include <charconv>

#include "core/entry_name_text.h"
#include "core/entry_row.h"
#include "core/utf8.h"

namespace velmor::cli {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool NeedsJsonEscape(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }

void AppendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void AppendTextLine(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  // Only what the line shows, appended in place: the window's icon key is not worked out here.
  AppendNumber(out, entry.HeaderPos);
  out += '\t';
  if (!IsFolderName(entry.FileName)) AppendSizeText(out, entry.UncompressedSize());
  out += '\t';
  AppendEntryTimeText(out, entry);
  out += '\t';
  AppendListedName(out, entry, archiveCodePage);
  out += '\n';
}

void AppendListedName(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  const std::size_t nameStart = out.size();
  AppendNameText(out, entry.FileName, NameCodePage(entry, archiveCodePage));
  if (std::any_of(out.begin() + static_cast<std::ptrdiff_t>(nameStart), out.end(), IsControl)) {
    const std::string name = out.substr(nameStart);
    out.resize(nameStart);
    for (const char c : name) {
      if (IsControl(c)) {
        out += utf8::kReplacementCharacter;
      } else {
        out += c;
      }
    }
  }
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs of characters that need no escape go in whole: names are mostly such runs.
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (!NeedsJsonEscape(text[i])) continue;
    out.append(text.data() + runStart, i - runStart);
    runStart = i + 1;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0x0F]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out += '"';
}

void AppendJsonObject(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage,
                      std::string_view moreMembers) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "{\"pos\":";
  AppendNumber(out, entry.HeaderPos);
  if (FormatOf(entry) == EntryFormat::Zip) {
    out += ",\"format\":\"zip\"";
  } else {
    out += ",\"format\":\"lzh\",\"level\":";
    AppendNumber(out, entry.LzhLevel());
  }
  out += ",\"size\":";
  if (IsFolderName(entry.FileName)) {
    out += "null";
  } else {
    AppendNumber(out, entry.UncompressedSize());
  }
  out += ",\"time\":";
  out += '"';
  if (!AppendEntryTimeText(out, entry)) {
    out.pop_back();
    out += "null";
  } else {
    out += '"';  // the time text has nothing to escape
  }
  out += ",\"name\":\"";
  // Decoded straight into place; a name with something to escape (rare) is written again.
  const std::size_t nameStart = out.size();
  AppendNameText(out, entry.FileName, NameCodePage(entry, archiveCodePage));
  if (std::any_of(out.begin() + static_cast<std::ptrdiff_t>(nameStart), out.end(), NeedsJsonEscape)) {
    const std::string name = out.substr(nameStart);
    out.resize(nameStart - 1);
    AppendJsonString(out, name);
  } else {
    out += '"';
  }
  out += ",\"name_hex\":\"";
  // Sized once and filled in place: a character at a time costs more than the rest of the object.
  const std::size_t hexStart = out.size();
  out.resize(hexStart + 2 * entry.FileName.size());
  char* hex = out.data() + hexStart;
  for (const char c : entry.FileName) {
    const auto b = static_cast<unsigned char>(c);
    *hex++ = kHex[b >> 4];
    *hex++ = kHex[b & 0x0F];
  }
  out += '"';
  out += moreMembers;
  out += '}';
}

}  // namespace velmor::cli
