#pragma once
// The pieces of what one list row shows for an entry, worked out the same way for the window
// and the command line: size text, time and time text, folder test and icon key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/code_page.h"
#include "core/zip_header.h"

namespace velmor {

enum class EntryFormat { Zip, Lzh };

// ZIP when the record holds a central record, else LZH.
EntryFormat FormatOf(const TZipHeader& entry);

// A name that ends with "/" denotes a folder.
bool IsFolderName(std::string_view nameBytes);

// "#,##0": digits grouped by threes with ",": 1234567 reads 1,234,567.
std::string SizeText(std::uint64_t size);
void AppendSizeText(std::string& out, std::uint64_t size);
// The same text written at `at`, which has room for kMaxSizeTextLength characters; returns
// its end.
inline constexpr std::size_t kMaxSizeTextLength = 26;  // 18,446,744,073,709,551,615
char* PutSizeText(char* at, std::uint64_t size);

// The record's DateTime when it is not 0, else the central record's MS-DOS date/time
// decoded; nullopt when that value is no valid date and time (the entry still lists).
std::optional<TDateTime> EntryTime(const TZipHeader& entry);

// "yyyy/mm/dd hh:nn:ss", or empty when there is no time.
std::string TimeText(std::optional<TDateTime> time);

// TimeText(EntryTime(entry)) appended, straight from the MS-DOS fields when DateTime is 0;
// false, with nothing appended, when the entry has no time.
bool AppendEntryTimeText(std::string& out, const TZipHeader& entry);
// The same text written at `at`, which has room for kMaxDateTimeTextLength characters;
// returns its end, which is `at` when the entry has no time.
char* PutEntryTimeText(char* at, const TZipHeader& entry);

// "/" for a folder; else "*" and the name's extension: the text from its last "." on,
// unless a "\" or ":" comes after that dot ("*" alone then, and when there is no dot).
// Characters are taken in `codePage`, so the second byte of a double-byte character is
// never taken for ".", "\" or ":". The key is in the name's own bytes.
std::string IconKey(std::string_view nameBytes, const CodePage& codePage);

}  // namespace velmor
