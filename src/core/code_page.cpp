/*
 * Finds where characters begin and converts bytes to UTF-8 in one of three ways: CP932 bounds by
 * fixed byte ranges, UTF-8 through the utf8 helpers, other code pages by asking iconv. The
 * built-in instances are made once, on first use, and Open returns a copy of one or a new code
 * page whose 128 ASCII bytes have each passed a trial conversion. Copies share one Converter, so
 * its mutex also covers calls made through different copies.
 */
#include "core/code_page.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "core/utf8.h"

namespace velmor {

// One iconv descriptor to UTF-8. iconv keeps state per descriptor, so calls are serialised:
// the scanner thread and the window may share a code page.
struct CodePage::Converter {
  // Incomplete means the input ended inside a character (EINVAL), so more bytes may still complete
  // it.
  enum class Outcome { Converted, Incomplete, Invalid };

  explicit Converter(iconv_t cd) : cd_(cd) {}
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // With a null `out` only the outcome counts. On failure `out` keeps what was converted before
  // the bad sequence, so callers must drop it.
  Outcome Convert(std::string_view in, std::string* out) {
    std::lock_guard lock(mutex_);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // start from the initial state
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[256];
    for (;;) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      // Empty input goes in as a null pointer, which only resets the descriptor, and so ends as
      // Converted.
      const std::size_t done = iconv(cd_, inLeft > 0 ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
      // Saved at once, since the append below may allocate and change errno.
      const int error = errno;
      if (out != nullptr) out->append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (done != static_cast<std::size_t>(-1)) {
        if (inLeft == 0) return Outcome::Converted;
        continue;
      }
      // The 256-byte buffer is full; iconv has already advanced inPtr and inLeft, so the next
      // round goes on from there.
      if (error == E2BIG) continue;
      return error == EINVAL ? Outcome::Incomplete : Outcome::Invalid;
    }
  }

 private:
  iconv_t cd_;
  std::mutex mutex_;
};

namespace {

constexpr std::size_t kLongestCharacter = 4;  // GB18030 and UTF-8 reach 4 bytes

// 0xA0 to 0xDF lie outside the lead ranges, as half-width katakana there are single bytes.
bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsCp932TrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

iconv_t OpenToUtf8(const std::string& name) { return iconv_open("UTF-8", name.c_str()); }

}  // namespace

CodePage::CodePage(Kind kind, std::string name, std::shared_ptr<Converter> converter, bool asciiIdentity)
    : kind_(kind), name_(std::move(name)), converter_(std::move(converter)), asciiIdentity_(asciiIdentity) {}

const CodePage& CodePage::Cp932() {
  static const CodePage instance = [] {
    const iconv_t cd = OpenToUtf8("CP932");
    // Without a CP932 converter the instance still finds boundaries, which need only the byte
    // ranges, but ToUtf8 then reads ASCII alone.
    auto converter = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : std::make_shared<Converter>(cd);
    return CodePage(Kind::Cp932, "CP932", std::move(converter), true);
  }();
  return instance;
}

const CodePage& CodePage::Default() {
  static const CodePage instance = [] {
    CodePage detecting = Cp932();
    detecting.detectsUtf8_ = true;
    return detecting;
  }();
  return instance;
}

const CodePage& CodePage::Utf8() {
  static const CodePage instance(Kind::Utf8, "UTF-8", nullptr, true);
  return instance;
}

Result<CodePage, CodePageFailure> CodePage::Open(const std::string& iconvName) {
  std::string upper = iconvName;
  // The cast to unsigned char matters: toupper is undefined for negative values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "UTF-8" || upper == "UTF8") return Utf8();
  if (upper == "CP932") return Cp932();  // character boundaries as Windows draws them, as by default
  const iconv_t cd = OpenToUtf8(iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return Failure{CodePageFailure{CodePageError::UnknownToIconv, errno, iconvName}};
  }
  // The converter owns the descriptor from here, so the failure return below closes it too.
  auto converter = std::make_shared<Converter>(cd);
  bool asciiIdentity = true;
  for (int b = 0; b < 0x80; ++b) {
    const char byte = static_cast<char>(b);
    std::string text;
    // Empty text rejects a byte that is consumed without giving a character, such as a shift code.
    if (converter->Convert(std::string_view(&byte, 1), &text) != Converter::Outcome::Converted || text.empty()) {
      return Failure{CodePageFailure{CodePageError::NotAsciiCompatible, 0, iconvName}};
    }
    // A code page that reads some ASCII byte as another character is still accepted, but its ASCII
    // names must then go through conversion.
    asciiIdentity = asciiIdentity && text.size() == 1 && text[0] == byte;
  }
  return CodePage(Kind::Iconv, iconvName, std::move(converter), asciiIdentity);
}

// The result is at least 1, so a loop that steps by it always moves on.
std::size_t CodePage::MultiByteCharLength(std::string_view bytes, std::size_t at) const {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  switch (kind_) {
    case Kind::Cp932:
      // As Windows reads it: a lead byte with a byte of the trail range after it.
      return IsCp932LeadByte(lead) && at + 1 < bytes.size() &&
                     IsCp932TrailByte(static_cast<unsigned char>(bytes[at + 1]))
                 ? 2
                 : 1;
    case Kind::Utf8: {
      const std::size_t length = utf8::SequenceLength(bytes, at);
      return length == 0 ? 1 : length;
    }
    case Kind::Iconv:
      // Grow the candidate until iconv takes it as one whole character.
      for (std::size_t length = 1; length <= kLongestCharacter && at + length <= bytes.size(); ++length) {
        // For a two-byte character, length 1 gives Incomplete and length 2 Converted, so 2 is
        // returned.
        switch (converter_->Convert(bytes.substr(at, length), nullptr)) {
          case Converter::Outcome::Converted:
            return length;
          case Converter::Outcome::Invalid:
            return 1;
          case Converter::Outcome::Incomplete:
            break;
        }
      }
      // Still incomplete at the end of the bytes or after four: the lead byte counts alone.
      return 1;
  }
  return 1;
}

std::optional<std::string> CodePage::ToUtf8(std::string_view bytes) const {
  if (kind_ == Kind::Utf8) {
    if (!utf8::IsValid(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  std::string text;
  if (converter_ == nullptr) {
    // No converter on this system: only ASCII can be read.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    }
    return std::string(bytes);
  }
  // Two-byte characters often take three bytes in UTF-8: 10 bytes in, 15 out. Longer text just
  // makes the string grow.
  text.reserve(bytes.size() * 3 / 2);
  if (converter_->Convert(bytes, &text) != Converter::Outcome::Converted) return std::nullopt;
  return text;
}

Result<CodePage, CodePageFailure> ArchiveCodePageFromEnvironment() {
  const char* name = std::getenv(kCodePageVariable);
  if (name == nullptr || *name == '\0') return CodePage::Default();
  return CodePage::Open(name);
}

}  // namespace velmor
