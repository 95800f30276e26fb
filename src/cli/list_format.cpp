#include "cli/list_format.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/entry_name_text.h"
#include "core/entry_row.h"

namespace velmor::cli {

using namespace std::string_view_literals;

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

// Eight bytes at a time: a byte below 0x20, a quote or a backslash in the word. The test
// for "any byte less than n" is exact about whether there is one.
bool AnyNeedsJsonEscape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const auto anyLess = [](std::uint64_t w, std::uint64_t n) { return ((w - kOnes * n) & ~w & kHighBits) != 0; };
  return anyLess(word, 0x20) || anyLess(word ^ (kOnes * '"'), 1) || anyLess(word ^ (kOnes * '\\'), 1);
}

bool AnyNeedsJsonEscape(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (AnyNeedsJsonEscape(word)) return true;
  }
  for (; i < text.size(); ++i) {
    if (NeedsJsonEscape(text[i])) return true;
  }
  return false;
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

template <class Integer>
void AppendNumber(std::string& out, Integer value) {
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
  AppendShownName(out, entry.FileName, NameCodePage(entry, archiveCodePage));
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
  out += "{\"pos\":"sv;
  AppendNumber(out, entry.HeaderPos);
  if (FormatOf(entry) == EntryFormat::Zip) {
    out += ",\"format\":\"zip\""sv;
  } else {
    out += ",\"format\":\"lzh\",\"level\":"sv;
    AppendNumber(out, int{entry.LzhLevel()});
  }
  out += ",\"size\":"sv;
  if (IsFolderName(entry.FileName)) {
    out += "null"sv;
  } else {
    AppendNumber(out, entry.UncompressedSize());
  }
  out += ",\"time\":"sv;
  out += '"';
  if (!AppendEntryTimeText(out, entry)) {
    out.pop_back();
    out += "null"sv;
  } else {
    out += '"';  // the time text has nothing to escape
  }
  out += ",\"name\":\""sv;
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
  out += ",\"name_hex\":\""sv;
  // Sized once and filled in place from the table, not appended a character at a time.
  const std::size_t hexStart = out.size();
  out.resize(hexStart + 2 * entry.FileName.size());
  WriteHex(out.data() + hexStart, entry.FileName);
  out += '"';
  out += moreMembers;
  out += '}';
}

}  // namespace velmor::cli
