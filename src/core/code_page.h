#pragma once
// The code page of entry names that carry no UTF-8 flag: where its characters begin
// and end, so that a separator rule or an extension search never takes the second byte
// of a double-byte character for "\" or ".", and its conversion to UTF-8 for display.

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
  // Shift-JIS as Windows has it, with the NEC and IBM extensions: the default.
  static const CodePage& Cp932();
  static const CodePage& Utf8();
  // Any code page that glibc's iconv converts from, as long as every byte below 0x80 is a
  // character of its own (the separators and the dot are such bytes).
  static Result<CodePage, CodePageFailure> Open(const std::string& iconvName);

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return kind_ == Kind::Utf8; }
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
};

// The environment variable that names the archive code page (an iconv name).
inline constexpr const char* kCodePageVariable = "VELMOR_CODEPAGE";

// The code page of names without the UTF-8 flag: VELMOR_CODEPAGE when it is set and not
// empty, else CP932.
Result<CodePage, CodePageFailure> ArchiveCodePageFromEnvironment();

}  // namespace velmor
