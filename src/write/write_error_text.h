#pragma once
// The Japanese texts that tell a user why an entry or the archive was not changed. The window
// and the command line show the same words, so they live here, beside the errors.

#include <string>
#include <vector>

#include "write/archive_file.h"
#include "write/entry_write_error.h"
#include "write/extended_time_fields.h"

namespace velmor {

// Why a folder, a device, a FIFO or a socket named as the archive is not opened.
inline constexpr const char* kNotRegularFileText =
    "通常のファイルではありません（フォルダー、デバイス、FIFO などは書庫として開けません）。";

// What went wrong with the file: "another program holds the archive", or the system's own
// description of the error.
std::string FileErrorText(const FileError& error);

// Why an entry was not written (or, for HalfWritten, why it may be damaged).
std::string EntryErrorText(const EntryError& error);

// Why an entry that was written is not fully changed: the time fields it still carries with
// their own times, each with its record and reason.
std::string LeftAloneText(const std::vector<LeftAloneTimeField>& fields);

// Shown when the writes succeeded but could not be put on the disk.
std::string FlushErrorText(const FileError& error);

}  // namespace velmor
