#pragma once
// Entry names as text. The record keeps the archive's bytes untouched; display works on
// a decoded copy: UTF-8 for ZIP entries flagged so, else the archive code page, with
// replacement characters where bytes make no sense, so that no entry is ever lost.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/code_page.h"
#include "core/zip_header.h"

namespace velmor {

// General-purpose flag bit 11: the name and comment are UTF-8.
inline constexpr std::uint16_t kZipUtf8NameFlag = 0x0800;

bool HasUtf8NameFlag(const TZipHeader& entry);

// The code page an entry's name bytes are in.
const CodePage& NameCodePage(const TZipHeader& entry, const CodePage& archiveCodePage);

// Name bytes as UTF-8. In a code page other than UTF-8: the code page's reading when every
// byte fits it; else the bytes themselves when they are valid UTF-8; else character by
// character, each one the code page cannot read becoming U+FFFD.
std::string DecodeNameBytes(std::string_view bytes, const CodePage& codePage);
void AppendNameText(std::string& out, std::string_view bytes, const CodePage& codePage);

std::string EntryNameText(const TZipHeader& entry, const CodePage& archiveCodePage);

}  // namespace velmor
