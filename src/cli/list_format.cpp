#include "cli/list_format.h"

#include <algorithm>
#include <charconv>

#include "core/entry_name_text.h"
#include "core/entry_row.h"
#include "core/utf8.h"

namespace velmor::cli {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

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
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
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
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0x0F];
        } else {
          out += c;
        }
    }
  }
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
  out += ",\"name\":";
  AppendJsonString(out, EntryNameText(entry, archiveCodePage));
  out += ",\"name_hex\":\"";
  for (const char c : entry.FileName) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  out += '"';
  out += moreMembers;
  out += '}';
}

}  // namespace velmor::cli
