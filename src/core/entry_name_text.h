#pragma once
// Entry names as text. The record keeps the archive's bytes untouched; display works on
// a decoded copy: UTF-8 for ZIP entries flagged so and, with the default code page, for
// names whose bytes are plainly UTF-8; else the archive code page, with replacement
// characters where bytes make no sense, so that no entry is ever lost.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/code_page.h"
#include "core/zip_header.h"

namespace velmor {

// General-purpose flag bit 11: the name and comment are UTF-8.
inline constexpr std::uint16_t kZipUtf8NameFlag = 0x0800;

bool HasUtf8NameFlag(const TZipHeader& entry);

// The code page an entry's name bytes are read in: UTF-8 for a ZIP name flagged so, else
// UnflaggedNameCodePage. Its characters also bound the icon key's extension search.
const CodePage& NameCodePage(const TZipHeader& entry, const CodePage& archiveCodePage);

// For a name without the flag, ZIP or LZH: UTF-8 when `archiveCodePage` detects UTF-8 and the
// bytes are valid UTF-8 holding at least one multi-byte sequence (ASCII reads the same
// either way); else `archiveCodePage`.
const CodePage& UnflaggedNameCodePage(std::string_view nameBytes, const CodePage& archiveCodePage);

// Name bytes as UTF-8, read in `codePage` alone (detecting UTF-8 is NameCodePage's part):
// the code page's reading when every byte fits it; else character by character, each one
// it cannot read becoming U+FFFD.
std::string DecodeNameBytes(std::string_view bytes, const CodePage& codePage);
void AppendNameText(std::string& out, std::string_view bytes, const CodePage& codePage);
// The same as a line of the list shows it: each control character (below 0x20, and DEL), which
// would break the line or a tab-separated field, becomes U+FFFD.
void AppendShownName(std::string& out, std::string_view bytes, const CodePage& codePage);

// AppendShownName of the entry's name in its NameCodePage, as a listing shows it.
void AppendEntryShownName(std::string& out, const TZipHeader& entry, const CodePage& archiveCodePage);

// DecodeNameBytes of the name in its NameCodePage.
std::string EntryNameText(const TZipHeader& entry, const CodePage& archiveCodePage);

}  // namespace velmor
