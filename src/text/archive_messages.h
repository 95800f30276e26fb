#pragma once
// What the program says about the archive as a whole: it cannot be opened, it holds no entry,
// a file operation failed. The command line and the window show the same words.
// The constants are the Japanese words the window shows; every function speaks the language
// of messages (messages.h), and the command line takes the constants' words from the table.

#include <string>

#include "scan/zip_thread.h"
#include "write/archive_file.h"
#include "write/archive_file_time.h"

namespace velmor {

// The first line when the archive cannot be opened; the reason follows.
inline constexpr const char* kCannotOpenText = "ファイルが開けません。";
// A file that opened but holds no entry the scanner accepts.
inline constexpr const char* kNoEntriesText = "書庫内ファイルが見つかりません。";
// Why a folder, a device, a FIFO or a socket named as the archive is not opened.
inline constexpr const char* kNotRegularFileText =
    "通常のファイルではありません（フォルダー、デバイス、FIFO などは書庫として開けません）。";
// Central records run past the end of the file: it was cut short, and they are not listed.
inline constexpr const char* kRecordsCutOffText =
    "書庫の終わりが欠けています（ファイルの終わりで切れた中央ディレクトリのレコードは一覧に含めません）。";
// After the output of a change run with --dry-run: the same lines as a real run, so that a
// log of one is not taken for the other.
inline constexpr const char* kDryRunText = "--dry-run のため、書庫には何も書き込んでいません。";
// A read of the archive failed while it was listed: what is listed is not the whole archive.
inline constexpr const char* kReadFailedText = "ファイルの読み込みに失敗しました。";
// A picked time outside what the DOS time fields hold.
inline constexpr const char* kPickedTimeRangeText =
    "日時は 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の範囲で指定してください。";

// What went wrong with the file: "another program holds the archive", a short read or
// write, or the system's own description of the error.
std::string FileErrorText(const FileFailure& error);

// Why the scanner could not open the archive: not a regular file, or the system's reason.
std::string ScanFailureText(const ScanFailure& failure);

// Why a read of the archive failed: the system's description of the error.
std::string ReadFailureText(const ReadFailure& failure);

// Shown when the writes succeeded but could not be put on the disk.
std::string FlushErrorText(const FileFailure& error);

// Why the archive file's own times were not set.
std::string ArchiveTimeErrorText(const ArchiveTimeFailure& failure);

}  // namespace velmor
