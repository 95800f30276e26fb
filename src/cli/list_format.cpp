#include "cli/list_format.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/byte_words.h"
#include "core/decimal_digits.h"
#include "core/entry_name_text.h"
#include "core/entry_row.h"

namespace velmor::cli {

namespace {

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

// Whether some byte of the text needs an escape in a JSON string.
bool AnyNeedsJsonEscape(std::string_view text) {
  using namespace byte_words;
  const auto hits = [](std::uint64_t w) { return BelowMask(w, 0x20) | EqualMask(w, '"') | EqualMask(w, '\\'); };
  return AnyHit(text, hits, 'a');
}

// Whether the bytes are ASCII that goes into a JSON string as it is.
bool IsPlainJsonAscii(std::string_view bytes) {
  using namespace byte_words;
  const auto hits = [](std::uint64_t w) { return w | BelowMask(w, 0x20) | EqualMask(w, '"') | EqualMask(w, '\\'); };
  return !AnyHit(bytes, hits, 'a');
}

// The two lowercase hex digits of every byte value, as a pair of chars and as the two bytes
// of a 16-bit store.
constexpr auto kHexPairs = [] {
  constexpr char kHex[] = "0123456789abcdef";
  std::array<char, 2 * 256> pairs{};
  for (std::size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kHex[b >> 4];
    pairs[2 * b + 1] = kHex[b & 0x0F];
  }
  return pairs;
}();

constexpr auto kHexPairWords = [] {
  std::array<std::uint16_t, 256> words{};
  for (std::size_t b = 0; b < 256; ++b) {
    words[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(kHexPairs[2 * b]) |
                                          static_cast<unsigned char>(kHexPairs[2 * b + 1]) << 8);
  }
  return words;
}();

// The bytes of `bytes` as hex at `hex`, which has room for two characters a byte.
void WriteHex(char* hex, std::string_view bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    for (const char c : bytes) {
      std::memcpy(hex, &kHexPairWords[static_cast<unsigned char>(c)], 2);
      hex += 2;
    }
  } else {
    for (const char c : bytes) {
      std::memcpy(hex, &kHexPairs[2 * static_cast<unsigned char>(c)], 2);
      hex += 2;
    }
  }
}

// A literal's characters at `at`; returns their end. Of known length, the copy is a store or two.
template <std::size_t N>
char* PutLiteral(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

char* PutText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

void ListFormatter::AppendTextLine(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  // Only what the line shows: the window's icon key is not worked out here. The three
  // fields before the name are written into one buffer and appended at once.
  char fields[decimal::kMaxDigits + 1 + 1 + kMaxSizeTextLength + 1 + kMaxDateTimeTextLength + 1];
  char* at = decimal::Put(fields, entry.HeaderPos);
  *at++ = '\t';
  if (!IsFolderName(entry.FileName)) at = PutSizeText(at, entry.UncompressedSize());
  *at++ = '\t';
  at = PutText(at, times_.Text(entry));
  *at++ = '\t';
  out.append(fields, static_cast<std::size_t>(at - fields));
  AppendListedName(out, entry, archiveCodePage);
  out += '\n';
}

void AppendListedName(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  AppendEntryShownName(out, entry, archiveCodePage);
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

void ListFormatter::AppendJsonObject(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage,
                                     std::string_view moreMembers) {
  // Everything before the name into one buffer, appended at once; the time text has nothing
  // to escape.
  char head[sizeof "{\"pos\":" + decimal::kMaxDigits + 1 + sizeof ",\"format\":\"lzh\",\"level\":" + 3 +
            sizeof ",\"size\":" + kMaxSizeTextLength + sizeof ",\"time\":\"" + kMaxDateTimeTextLength +
            sizeof "\",\"name\":\""];
  char* at = PutLiteral(head, "{\"pos\":");
  at = decimal::Put(at, entry.HeaderPos);
  if (FormatOf(entry) == EntryFormat::Zip) {
    at = PutLiteral(at, ",\"format\":\"zip\"");
  } else {
    at = PutLiteral(at, ",\"format\":\"lzh\",\"level\":");
    at = decimal::Put(at, std::uint64_t{entry.LzhLevel()});
  }
  at = PutLiteral(at, ",\"size\":");
  at = IsFolderName(entry.FileName) ? PutLiteral(at, "null") : decimal::Put(at, entry.UncompressedSize());
  const std::string_view time = times_.Text(entry);
  if (time.empty()) {
    at = PutLiteral(at, ",\"time\":null,\"name\":\"");
  } else {
    at = PutLiteral(at, ",\"time\":\"");
    at = PutText(at, time);
    at = PutLiteral(at, "\",\"name\":\"");
  }
  out.append(head, static_cast<std::size_t>(at - head));
  if (archiveCodePage.AsciiIsIdentity() && IsPlainJsonAscii(entry.FileName)) {
    // Most names: ASCII that reads as itself in the name's code page and needs no escape.
    out += entry.FileName;
  } else {
    // Decoded straight into place; a name with something to escape (rare) is written again.
    const std::size_t nameStart = out.size();
    AppendNameText(out, entry.FileName, NameCodePage(entry, archiveCodePage));
    if (AnyNeedsJsonEscape(std::string_view(out).substr(nameStart))) {
      const std::string name = out.substr(nameStart);
      out.resize(nameStart - 1);
      AppendJsonString(out, name);
      out.pop_back();  // the closing quote comes with name_hex
    }
  }
  // Sized once and filled in place from the table, not appended a character at a time.
  static constexpr char kHexMember[] = "\",\"name_hex\":\"";
  const std::size_t hexStart = out.size();
  out.resize(hexStart + sizeof kHexMember - 1 + 2 * entry.FileName.size() + 1);
  char* hex = PutLiteral(out.data() + hexStart, kHexMember);
  WriteHex(hex, entry.FileName);
  out.back() = '"';
  out += moreMembers;
  out += '}';
}

}  // namespace velmor::cli
