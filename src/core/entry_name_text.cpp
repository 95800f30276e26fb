#include "core/entry_name_text.h"

#include <algorithm>

#include "core/utf8.h"

namespace velmor {

bool HasUtf8NameFlag(const TZipHeader& entry) { return (entry.CentralFlags() & kZipUtf8NameFlag) != 0; }

const CodePage& NameCodePage(const TZipHeader& entry, const CodePage& archiveCodePage) {
  return HasUtf8NameFlag(entry) ? CodePage::Utf8() : UnflaggedNameCodePage(entry.FileName, archiveCodePage);
}

const CodePage& UnflaggedNameCodePage(std::string_view nameBytes, const CodePage& archiveCodePage) {
  if (!archiveCodePage.DetectsUtf8()) return archiveCodePage;
  bool multiByte = false;
  for (std::size_t i = 0; i < nameBytes.size();) {
    const std::size_t length = utf8::SequenceLength(nameBytes, i);
    if (length == 0) return archiveCodePage;
    multiByte = multiByte || length > 1;
    i += length;
  }
  return multiByte ? CodePage::Utf8() : archiveCodePage;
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
  const bool asciiOnly =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

}  // namespace velmor
