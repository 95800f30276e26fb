/*
 * Builds the text for an entry that was not written and for one whose time fields were partly left
 * alone. Switches in the unnamed namespace map an error, a record or a reason to a message id; the
 * public functions look the ids up and fill the placeholders. LeftAloneText first makes one piece
 * per field, then puts the joined list into an outer sentence.
 */
#include "text/entry_messages.h"

#include "text/archive_messages.h"
#include "text/messages.h"

namespace velmor {

namespace {

MessageId EntryErrorId(EntryWriteError error) {
  switch (error) {
    case EntryWriteError::PickedTimeOutOfRange:
      return MessageId::PickedTimeRange;
    case EntryWriteError::NoHeaderAtPosition:
      return MessageId::NoHeaderAtPosition;
    case EntryWriteError::HeaderPastEndOfFile:
      return MessageId::HeaderPastEndOfFile;
    case EntryWriteError::ZipLocalHeaderMissing:
      return MessageId::ZipLocalHeaderMissing;
    case EntryWriteError::ZipLocalNameMismatch:
      return MessageId::ZipLocalNameMismatch;
    case EntryWriteError::ZipExtraValueMissing:
      return MessageId::ZipExtraValueMissing;
    case EntryWriteError::ZipRecordOutsideDirectory:
      return MessageId::ZipRecordOutsideDirectory;
    case EntryWriteError::ZipLocalHeaderOverlaps:
      return MessageId::ZipLocalHeaderOverlaps;
    case EntryWriteError::ChangedSinceListing:
      return MessageId::ChangedSinceListing;
    case EntryWriteError::ZipEncryptedWithDescriptor:
      return MessageId::ZipEncryptedWithDescriptor;
    case EntryWriteError::LzhLevelUnsupported:
      return MessageId::LzhLevelUnsupported;
    case EntryWriteError::LzhChecksumMismatch:
      return MessageId::LzhChecksumMismatch;
    case EntryWriteError::LzhMalformed:
      return MessageId::LzhMalformed;
    case EntryWriteError::UnixTimeOverflow:
      return MessageId::UnixTimeOverflow;
    case EntryWriteError::IoFailed:
      return MessageId::EntryIoFailed;
    case EntryWriteError::HalfWritten:
      return MessageId::EntryHalfWritten;
  }
  // Reached only by a value that no case names, such as a cast integer. The switch has no default
  // label, so a compiler that warns about unhandled enumerators can point at a new error without a
  // case.
  return MessageId::EntryNotChanged;
}

MessageId RecordId(ZipRecordKind record) {
  switch (record) {
    case ZipRecordKind::Central:
      return MessageId::CentralDirectoryRecord;
    case ZipRecordKind::Local:
      return MessageId::LocalHeaderRecord;
  }
  return MessageId::LocalHeaderRecord;
}

MessageId LeftAloneReasonId(LeftAloneReason reason) {
  switch (reason) {
    case LeftAloneReason::PastExtraField:
      return MessageId::PastExtraField;
    case LeftAloneReason::TooShort:
      return MessageId::FieldTooShort;
    case LeftAloneReason::NtfsTimesSize:
      return MessageId::NtfsTimesSize;
    case LeftAloneReason::KindNotWritten:
      return MessageId::KindNotWritten;
  }
  return MessageId::FieldNotWritable;
}

}  // namespace

std::string EntryErrorText(const EntryFailure& error) {
  // Without a file failure the cause is empty. Among the messages EntryErrorId can return, only
  // EntryIoFailed and EntryHalfWritten have a {reason} slot, so the cause shows in those two
  // alone.
  const std::string cause = error.file ? FileErrorText(*error.file) : std::string();
  return FillMessage(EntryErrorId(error.kind), {{"reason", cause}});
}

std::string LeftAloneText(const std::vector<LeftAloneTimeField>& fields) {
  std::string list;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Before each field but the first: three fields get two separators.
    if (i != 0) list += MessageText(MessageId::ListSeparator);
    const char* reason = MessageText(LeftAloneReasonId(fields[i].reason));
    // The record is optional. With one, the English reads "X (local header: cut off inside a
    // time)"; without one, "X (cut off inside a time)".
    list += fields[i].record
                ? FillMessage(MessageId::LeftAloneFieldInRecord, {{"field", TimeFieldKindName(fields[i].kind)},
                                                                  {"record", MessageText(RecordId(*fields[i].record))},
                                                                  {"reason", reason}})
                : FillMessage(MessageId::LeftAloneField,
                              {{"field", TimeFieldKindName(fields[i].kind)}, {"reason", reason}});
  }
  // With no fields the outer sentence is still built around an empty list, so test the vector, not
  // this text, to learn whether anything was left alone.
  return FillMessage(MessageId::LeftAloneFields, {{"fields", list}});
}

}  // namespace velmor
