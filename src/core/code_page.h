#pragma once
// The code page of entry names that carry no UTF-8 flag: where its characters begin
// and end, so that a separator rule or an extension search never takes the second byte
// of a double-byte character for "\" or ".", and its conversion to UTF-8 for display.
// The default one also lets names that are plainly UTF-8 be read as UTF-8 (see
// DetectsUtf8): archives made on Linux and macOS store UTF-8 names without the flag.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace velmor {

enum class CodePageError {
  UnknownToIconv,      // iconv cannot convert from it (systemError holds iconv_open's errno)
  NotAsciiCompatible,  // a byte below 0x80 is no character by itself (UTF-16, ISO-2022-JP...)
};

struct CodePageFailure {
  CodePageError error;
  int systemError = 0;
  std::string name;
};

class CodePage {
 public:
  // The reading of names without the UTF-8 flag when VELMOR_CODEPAGE is not set: CP932,
  // with UTF-8 detected.
  static const CodePage& Default();
  // Shift-JIS as Windows has it, with the NEC and IBM extensions, alone.
  static const CodePage& Cp932();
  static const CodePage& Utf8();
  // Any code page that glibc's iconv converts from, as long as every byte below 0x80 is a
  // character of its own (the separators and the dot are such bytes). Read alone.
  static Result<CodePage, CodePageFailure> Open(const std::string& iconvName);

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return kind_ == Kind::Utf8; }
  // True for Default() only: a name without the flag whose bytes are valid UTF-8 holding at
  // least one multi-byte character is read as UTF-8, any other in this code page (see
  // NameCodePage). Shift-JIS names with kana or kanji are hardly ever valid UTF-8: the lead
  // bytes 0x81-0x9F are UTF-8 continuation bytes, and a second byte below 0x80 ends any
  // sequence. The rare names that are both, such as some pairs of half-width katakana
  // (0xC3 0xA9: ﾃｩ, or é in UTF-8), read as UTF-8. Characters and conversion (CharLength,
  // ToUtf8) are this code page's alone either way.
  bool DetectsUtf8() const { return detectsUtf8_; }
  // True when the bytes below 0x80 mean ASCII, so ASCII-only names need no conversion.
  bool AsciiIsIdentity() const { return asciiIdentity_; }

  // Byte length of the character that begins at `at` (which must be below bytes.size()):
  // 1 for a single-byte character and for a byte that begins no character.
  std::size_t CharLength(std::string_view bytes, std::size_t at) const {
    // Bytes below 0x80 stand alone in every code page Open accepts.
    return static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : MultiByteCharLength(bytes, at);
  }

  // The bytes as UTF-8; nullopt when some sequence is no character of this code page.
  std::optional<std::string> ToUtf8(std::string_view bytes) const;

 private:
  struct Converter;
  enum class Kind { Cp932, Utf8, Iconv };
  CodePage(Kind kind, std::string name, std::shared_ptr<Converter> converter, bool asciiIdentity);
  std::size_t MultiByteCharLength(std::string_view bytes, std::size_t at) const;

  Kind kind_;
  std::string name_;
  std::shared_ptr<Converter> converter_;  // shared by copies; guarded inside
  bool asciiIdentity_;
  bool detectsUtf8_ = false;
};

// The environment variable that names the archive code page (an iconv name).
inline constexpr const char* kCodePageVariable = "VELMOR_CODEPAGE";

// The code page of names without the UTF-8 flag: CodePage::Default() when VELMOR_CODEPAGE
// is unset or empty. Set, it forces one reading: every name without the flag is read in the
// code page it names, and in that code page only (no UTF-8 detection, no fallback: a
// character it cannot read shows as U+FFFD). VELMOR_CODEPAGE=CP932 reads as CodePage::Cp932().
Result<CodePage, CodePageFailure> ArchiveCodePageFromEnvironment();

}  // namespace velmor
