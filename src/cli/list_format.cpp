#include "cli/list_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "core/entry_name_text.h"
#include "core/entry_row.h"
#include "core/utf8.h"

namespace velmor::cli {

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The bytes a JSON string cannot hold as they are: control characters, the quote and the
// backslash. Tables, as every name of a listing goes through these byte by byte.
constexpr auto kNeedsJsonEscape = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < 0x20; ++b) table[b] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

bool NeedsJsonEscape(char c) { return kNeedsJsonEscape[static_cast<unsigned char>(c)]; }

bool AnyNeedsJsonEscape(std::string_view text) {
  for (const char c : text) {
    if (NeedsJsonEscape(c)) return true;
  }
  return false;
}

// The two lowercase hex digits of every byte value.
constexpr auto kHexPairs = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<char, 2 * 256> pairs{};
  for (std::size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kHex[b >> 4];
    pairs[2 * b + 1] = kHex[b & 0x0F];
  }
  return pairs;
}();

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
  out += '"';
  // Runs of characters that need no escape go in whole: names are mostly such runs.
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!NeedsJsonEscape(text[i])) continue;
    const auto b = static_cast<unsigned char>(text[i]);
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
        const char escape[] = {'\\', 'u', '0', '0', kHexPairs[2 * b], kHexPairs[2 * b + 1]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + runStart, text.size() - runStart);
  out += '"';
}

void AppendJsonObject(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage,
                      std::string_view moreMembers) {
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
  if (AnyNeedsJsonEscape(std::string_view(out).substr(nameStart))) {
    const std::string name = out.substr(nameStart);
    out.resize(nameStart - 1);
    AppendJsonString(out, name);
  } else {
    out += '"';
  }
  out += ",\"name_hex\":\"";
  // Sized once and filled in place from the table, not appended a character at a time.
  const std::size_t hexStart = out.size();
  out.resize(hexStart + 2 * entry.FileName.size());
  char* hex = out.data() + hexStart;
  for (const char c : entry.FileName) {
    std::memcpy(hex, &kHexPairs[2 * static_cast<unsigned char>(c)], 2);
    hex += 2;
  }
  out += '"';
  out += moreMembers;
  out += '}';
}

}  // namespace velmor::cli
