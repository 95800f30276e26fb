#include "text/archive_messages.h"

#include <cstring>

#include "text/journal_messages.h"

namespace velmor {

std::string FileErrorText(const FileError& error) {
  if (LockedByAnotherProgram(error)) return "他のプログラムが書庫を使用中です。";
  if (error.notRegularFile) return kNotRegularFileText;
  if (error.cameShort()) {
    return error.op == FileOp::Read ? "ファイルの終わりに達しました。" : "書き込みが途中で止まりました。";
  }
  return std::strerror(error.sysErrno);
}

std::string ScanFailureText(const ScanFailure& failure) {
  switch (failure.error) {
    case ScanError::CannotOpen:
      return failure.notRegularFile ? kNotRegularFileText : std::strerror(failure.systemError);
  }
  return kCannotOpenText;
}

std::string ReadFailureText(const ReadFailure& failure) { return std::strerror(failure.systemError); }

std::string FlushErrorText(const FileError& error) {
  return "書き込んだ内容をディスクに書き出せませんでした: " + FileErrorText(error);
}

std::string ArchiveTimeErrorText(const ArchiveTimeFailure& failure) {
  switch (failure.kind) {
    case ArchiveTimeError::PickedTimeOutOfRange:
      return kPickedTimeRangeText;
    case ArchiveTimeError::FileFailed:
      return ChangeOpenErrorText(failure.file);
  }
  return FileErrorText(failure.file);
}

}  // namespace velmor
