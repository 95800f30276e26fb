#include "cli/list_format.h"


#include "core/utf8.h"

namespace velmor::cli {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

void AppendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

}  // namespace

void AppendTextLine(std::string& out, const EntryRow& row) {
  AppendNumber(out, row.headerPos);
  out += '\t';
  out += row.sizeText;
  out += '\t';
  out += row.timeText;
  out += '\t';
  for (const char c : row.name) {
    if (IsControl(static_cast<unsigned char>(c))) {
      out += utf8::kReplacementCharacter;
    } else {
      out += c;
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

void AppendJsonObject(std::string& out, const EntryRow& row, const TZipHeader& entry) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "{\"pos\":";
  AppendNumber(out, row.headerPos);
  out += row.format == EntryFormat::Zip ? ",\"format\":\"zip\"" : ",\"format\":\"lzh\"";
  if (row.lzhLevel) {
    out += ",\"level\":";
    AppendNumber(out, *row.lzhLevel);
  }
  out += ",\"size\":";
  if (row.isFolder) {
    out += "null";
  } else {
    AppendNumber(out, entry.UncompressedSize());
  }
  out += ",\"time\":";
  if (row.time) {
    AppendJsonString(out, row.timeText);
  } else {
    out += "null";
  }
  out += ",\"name\":";
  AppendJsonString(out, row.name);
  out += ",\"name_hex\":\"";
  for (const char c : entry.FileName) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  out += "\"}";
}

}  // namespace velmor::cli
