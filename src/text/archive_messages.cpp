/*
 * Turns file, scan, flush and archive-time failures into text in the language of messages.
 * FileErrorText is the shared base: the flush and archive-time texts build on it, while the scan
 * and read texts go to the system's error number directly.
 */
#include "text/archive_messages.h"

#include "text/journal_messages.h"
#include "text/messages.h"
#include "text/system_error_messages.h"

namespace velmor {

std::string FileErrorText(const FileFailure& error) {
  // The order decides which cause is told: a lock wins over a file that is not regular, that over
  // a short transfer, and the system's own text comes last.
  if (LockedByAnotherProgram(error)) return MessageText(MessageId::LockedByAnotherProgram);
  if (error.notRegularFile) return MessageText(MessageId::NotRegularFile);
  if (error.CameShort()) {
    return MessageText(error.op == FileOp::Read ? MessageId::EndOfFileReached : MessageId::WriteStoppedShort);
  }
  return SystemErrorText(error.systemError);
}

std::string ScanFailureText(const ScanFailure& failure) {
  switch (failure.error) {
    case ScanError::CannotOpen:
      return failure.file.notRegularFile ? MessageText(MessageId::NotRegularFile)
                                         : SystemErrorText(failure.file.systemError);
  }
  return MessageText(MessageId::CannotOpen);
}

std::string ReadFailureText(const ReadFailure& failure) { return SystemErrorText(failure.systemError); }

std::string FlushErrorText(const FileFailure& error) {
  return FillMessage(MessageId::FlushFailed, {{"reason", FileErrorText(error)}});
}

std::string ArchiveTimeErrorText(const ArchiveTimeFailure& failure) {
  switch (failure.kind) {
    case ArchiveTimeError::PickedTimeOutOfRange:
      return MessageText(MessageId::PickedTimeRange);
    case ArchiveTimeError::FileFailed:
      // An open failure carries the journal's state as well, so this text may name the journal.
      return ChangeOpenErrorText(failure.file);
  }
  return FileErrorText(failure.file);
}

}  // namespace velmor
