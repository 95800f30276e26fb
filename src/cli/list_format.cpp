#include "cli/list_format.h"

#include <algorithm>

#include "core/entry_name_text.h"
#include "core/entry_row.h"
#include "core/utf8.h"

namespace velmor::cli {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

void AppendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

}  // namespace

void AppendTextLine(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  // Only what the line shows: the window's icon key is not worked out here.
  AppendNumber(out, entry.HeaderPos);
  out += '\t';
  if (!IsFolderName(entry.FileName)) out += SizeText(entry.UncompressedSize());
  out += '\t';
  out += TimeText(EntryTime(entry));
  out += '\t';
  const std::string name = EntryNameText(entry, archiveCodePage);
  if (std::none_of(name.begin(), name.end(), IsControl)) {
    out += name;
  } else {
    for (const char c : name) {
      if (IsControl(c)) {
        out += utf8::kReplacementCharacter;
      } else {
        out += c;
      }
    }
  }
  out += '\n';
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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

void AppendJsonObject(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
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
  if (const auto time = EntryTime(entry)) {
    AppendJsonString(out, TimeText(time));
  } else {
    out += "null";
  }
  out += ",\"name\":";
  AppendJsonString(out, EntryNameText(entry, archiveCodePage));
  out += ",\"name_hex\":\"";
  for (const char c : entry.FileName) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  out += "\"}";
}

}  // namespace velmor::cli
