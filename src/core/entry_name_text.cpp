#include "core/entry_name_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/byte_words.h"
#include "core/utf8.h"

namespace velmor {

namespace {

// Where the first byte outside ASCII is; the size when there is none. Eight bytes at a time:
// every name listed passes here, most of them ASCII all through.
std::size_t FirstNonAscii(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080;
  std::size_t i = 0;
  for (std::uint64_t word; i + sizeof word <= bytes.size(); i += sizeof word) {
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & kHighBits) != 0) break;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return i;
  }
  return bytes.size();
}

}  // namespace

bool HasUtf8NameFlag(const TZipHeader& entry) { return (entry.CentralFlags() & kZipUtf8NameFlag) != 0; }

const CodePage& NameCodePage(const TZipHeader& entry, const CodePage& archiveCodePage) {
  return HasUtf8NameFlag(entry) ? CodePage::Utf8() : UnflaggedNameCodePage(entry.FileName, archiveCodePage);
}

const CodePage& UnflaggedNameCodePage(std::string_view nameBytes, const CodePage& archiveCodePage) {
  if (!archiveCodePage.DetectsUtf8()) return archiveCodePage;
  // Most names are ASCII, which reads the same either way: one quick look settles them.
  const std::size_t start = FirstNonAscii(nameBytes);
  if (start == nameBytes.size()) return archiveCodePage;
  // A byte of 0x80 or more that is valid UTF-8 is part of a multi-byte sequence.
  return utf8::IsValid(nameBytes.substr(start)) ? CodePage::Utf8() : archiveCodePage;
}

std::string DecodeNameBytes(std::string_view bytes, const CodePage& codePage) {
  std::string text;
  AppendNameText(text, bytes, codePage);
  return text;
}

void AppendNameText(std::string& out, std::string_view bytes, const CodePage& codePage) {
  if (codePage.IsUtf8()) {
    out += utf8::WithReplacements(bytes);
    return;
  }
  const bool asciiOnly = FirstNonAscii(bytes) == bytes.size();
  if (asciiOnly && codePage.AsciiIsIdentity()) {
    out += bytes;
  } else if (auto text = codePage.ToUtf8(bytes)) {
    out += *text;
  } else {
    for (std::size_t i = 0; i < bytes.size();) {
      const std::size_t length = codePage.CharLength(bytes, i);
      if (auto character = codePage.ToUtf8(bytes.substr(i, length))) {
        out += *character;
      } else {
        out += utf8::kReplacementCharacter;
      }
      i += length;
    }
  }
}

std::string EntryNameText(const TZipHeader& entry, const CodePage& archiveCodePage) {
  return DecodeNameBytes(entry.FileName, NameCodePage(entry, archiveCodePage));
}

void AppendShownName(std::string& out, std::string_view bytes, const CodePage& codePage) {
  const std::size_t start = out.size();
  AppendNameText(out, bytes, codePage);
  const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
  if (std::none_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), isControl)) return;
  const std::string name = out.substr(start);
  out.resize(start);
  for (const char c : name) {
    if (isControl(c)) {
      out += utf8::kReplacementCharacter;
    } else {
      out += c;
    }
  }
}

void AppendEntryShownName(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage) {
  // Printable ASCII, most names of any listing, is itself in UTF-8 and in every code page
  // whose ASCII is ASCII, and holds nothing to replace: one look, and the bytes go in as they
  // are, without the UTF-8 look and the control look of the way round.
  if (archiveCodePage.AsciiIsIdentity() && byte_words::IsPrintableAscii(entry.FileName)) {
    out += entry.FileName;
    return;
  }
  AppendShownName(out, entry.FileName, NameCodePage(entry, archiveCodePage));
}

}  // namespace velmor
