#include "core/entry_row.h"

#include <algorithm>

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
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  while (count > 0) {
    out += digits[--count];
    if (count > 0 && count % 3 == 0) out += ',';
  }
}

std::optional<TDateTime> EntryTime(const TZipHeader& entry) {
  if (entry.DateTime != 0) return entry.DateTime;
  const auto decoded = DosDateTimeToDateTime(entry.DosDateTime());
  if (!decoded) return std::nullopt;
  return *decoded;
}

std::string TimeText(std::optional<TDateTime> time) { return time ? FormatDateTimeText(*time) : std::string(); }

bool AppendEntryTimeText(std::string& out, const TZipHeader& entry) {
  if (entry.DateTime != 0) {
    AppendDateTimeText(out, DecodeDateTime(entry.DateTime));
    return true;
  }
  const auto fields = DosDateTimeFields(entry.DosDateTime());
  if (!fields) return false;
  AppendDateTimeText(out, *fields);
  return true;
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
    i += length;
  }
  if (lastDelimiter == std::string_view::npos || nameBytes[lastDelimiter] != '.') return "*";
  return "*" + std::string(nameBytes.substr(lastDelimiter));
}

}  // namespace velmor
