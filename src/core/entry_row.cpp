/*
 * Turns an entry's header into the pieces of a list row: format, size, time and icon key. The Put
 * functions write into a caller's buffer and return the end of the text, and the Append functions
 * wrap them with a stack buffer. Both time paths prefer a nonzero DateTime and otherwise decode
 * the DOS stamp.
 */
#include "core/entry_row.h"

#include <algorithm>

#include "core/decimal_digits.h"
#include "core/entry_name_text.h"
#include "core/time_stamps.h"

namespace velmor {

EntryFormat FormatOf(const TZipHeader& entry) {
  return std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), entry.CentralHeader.begin())
             ? EntryFormat::Zip
             : EntryFormat::Lzh;
}

bool IsFolderName(std::string_view nameBytes) { return !nameBytes.empty() && nameBytes.back() == '/'; }

std::string SizeText(std::uint64_t size) {
  std::string text;
  AppendSizeText(text, size);
  return text;
}

void AppendSizeText(std::string& out, std::uint64_t size) {
  char text[kMaxSizeTextLength];
  out.append(text, static_cast<std::size_t>(PutSizeText(text, size) - text));
}

char* PutSizeText(char* at, std::uint64_t size) {
  const std::size_t digits = decimal::DigitCount(size);
  // One comma per full group of three below the first digit: 1234567 has 7 digits and (7 - 1) / 3
  // = 2 commas, 9 characters.
  char* const end = at + digits + (digits - 1) / 3;
  // From the last group of three to the first, each but the first after a ",".
  char* p = end;
  for (; size >= 1000; size /= 1000) {
    const auto group = static_cast<unsigned>(size % 1000);
    p -= 3;
    p[0] = static_cast<char>('0' + group / 100);
    // Writing all three digits keeps inner zeros: 1005 gives "1,005".
    decimal::PutTwo(p + 1, group % 100);
    *--p = ',';
  }
  // At most three digits remain, and they begin exactly at `at`.
  decimal::PutBackward(p, size);
  return end;
}

std::optional<TDateTime> EntryTime(const TZipHeader& entry) {
  if (entry.DateTime != 0) return entry.DateTime;
  const auto decoded = DosDateTimeToDateTime(entry.DosDateTime());
  if (!decoded) return std::nullopt;
  return *decoded;
}

std::string TimeText(std::optional<TDateTime> time) { return time ? FormatDateTimeText(*time) : std::string(); }

bool AppendEntryTimeText(std::string& out, const TZipHeader& entry) {
  char text[kMaxDateTimeTextLength];
  const auto length = static_cast<std::size_t>(PutEntryTimeText(text, entry) - text);
  out.append(text, length);
  // False means the DOS stamp was invalid and nothing was appended.
  return length != 0;
}

char* PutEntryTimeText(char* at, const TZipHeader& entry) {
  if (entry.DateTime != 0) return PutDateTimeText(at, DecodeDateTime(entry.DateTime));
  const auto fields = DosDateTimeFields(entry.DosDateTime());
  // Returning `at` itself marks "no time" as a text of length 0.
  return fields ? PutDateTimeText(at, *fields) : at;
}

std::string IconKey(std::string_view nameBytes, const CodePage& codePage) {
  if (IsFolderName(nameBytes)) return "/";
  // The last of ".", "\" and ":" decides: only a dot starts an extension.
  std::size_t lastDelimiter = std::string_view::npos;
  for (std::size_t i = 0; i < nameBytes.size();) {
    const std::size_t length = codePage.CharLength(nameBytes, i);
    if (length == 1 && (nameBytes[i] == '.' || nameBytes[i] == '\\' || nameBytes[i] == ':')) {
      lastDelimiter = i;
    }
    // Whole-character steps keep a trail byte from passing for a delimiter: in CP932, 0x83 0x5C is
    // one character, not a "\".
    i += length;
  }
  if (lastDelimiter == std::string_view::npos || nameBytes[lastDelimiter] != '.') return "*";
  // "a.tar.gz" gives "*.gz", with the case of the letters kept.
  return "*" + std::string(nameBytes.substr(lastDelimiter));
}

}  // namespace velmor
