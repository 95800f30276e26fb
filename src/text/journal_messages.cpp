/*
 * Puts into words how a journal's recovery, a commit, a signal or an undo ended. Each function
 * picks its message by the state in the report. Where the old bytes stay in the journal,
 * JournalKeptText supplies that sentence, either inside a {kept} slot or as a line of its own.
 * Causes come from FileErrorText, on a new line or in a {reason} slot.
 */
#include "text/journal_messages.h"

#include "text/archive_messages.h"
#include "text/messages.h"

namespace velmor {

namespace {

std::string JournalKeptText(const std::string& journalPath) {
  return FillMessage(MessageId::JournalKept, {{"journal", journalPath}});
}

}  // namespace

std::string ChangeOpenErrorText(const ChangeOpenFailure& error) {
  switch (error.journal) {
    case JournalProblem::None:
      return FileErrorText(error);
    case JournalProblem::CannotCreate:
      return FillMessage(MessageId::JournalCannotCreate, {{"journal", error.journalPath}}) + "\n" +
             FileErrorText(error);
    case JournalProblem::NameTaken:
      // A taken name is the whole cause, so no line from FileErrorText follows.
      return FillMessage(MessageId::JournalNameTaken, {{"journal", error.journalPath}});
    case JournalProblem::RecoveryFailed:
      return FillMessage(MessageId::JournalRecoveryFailedNoChange, {{"kept", JournalKeptText(error.journalPath)}}) +
             "\n" + FileErrorText(error);
  }
  return FileErrorText(error);
}

std::string RecoveryText(const RecoveryReport& report, const std::string& journalPath) {
  switch (report.kind) {
    case RecoveryKind::Nothing:
    // A discarded journal is passed over in silence, just like no journal at all.
    case RecoveryKind::Discarded:
      return {};
    case RecoveryKind::RolledBack:
      return MessageText(MessageId::RecoveryRolledBack);
    case RecoveryKind::LeftAlone:
      return FillMessage(
          report.found == JournalFound::OtherFile ? MessageId::RecoveryOtherFileJournal : MessageId::RecoveryNameTaken,
          {{"journal", journalPath}});
    case RecoveryKind::Failed:
      return FillMessage(MessageId::RecoveryFailed, {{"kept", JournalKeptText(journalPath)}}) +
             (report.error ? "\n" + FileErrorText(*report.error) : std::string());
  }
  return {};
}

std::string HotJournalUnappliedText(const std::string& journalPath) {
  return FillMessage(MessageId::HotJournalUnapplied, {{"journal", journalPath}});
}

std::string CommitText(const CommitReport& report, const std::string& journalPath) {
  // Up to three parts, each tested on its own and joined by line breaks; the checks for empty text
  // avoid a blank first line. A kept journal plus a replaced archive gives the journal's line, its
  // cause, then the replacement.
  std::string text;
  if (report.flushError) {
    text += FlushErrorText(*report.flushError);
    // Looked at only after a failed flush. MessageText gives a C string, so the line break must be
    // a std::string for + to join them.
    if (report.rolledBack) text += std::string("\n") + MessageText(MessageId::ChangeRolledBack);
  }
  if (report.journalKept) {
    if (!text.empty()) text += "\n";
    text += JournalKeptText(journalPath) + "\n" + FileErrorText(*report.journalKept);
  }
  if (report.replaced) {
    if (!text.empty()) text += "\n";
    text += MessageText(MessageId::ReplacedDuringChange);
  }
  return text;
}

std::string InterruptedText(bool rolledBack, const std::string& journalPath) {
  if (rolledBack) return MessageText(MessageId::InterruptedRolledBack);
  return FillMessage(MessageId::InterruptedNotRolledBack, {{"kept", JournalKeptText(journalPath)}});
}

std::string UndoErrorText(const UndoFailure& failure) {
  switch (failure.kind) {
    case UndoError::NoRecord:
      return MessageText(MessageId::NoUndoRecord);
    case UndoError::Damaged:
      return MessageText(MessageId::UndoRecordDamaged);
    case UndoError::OtherFile:
      return MessageText(MessageId::UndoOtherFile);
    case UndoError::ChangedSince:
      return MessageText(MessageId::UndoChangedSince);
    case UndoError::WriteFailed:
      // Without a file failure the message with no {reason} slot is used, so the text does not end
      // in a bare colon.
      return failure.file ? FillMessage(MessageId::UndoWriteFailedBecause, {{"reason", FileErrorText(*failure.file)}})
                          : MessageText(MessageId::UndoWriteFailed);
  }
  return MessageText(MessageId::NoUndoRecord);
}

}  // namespace velmor
