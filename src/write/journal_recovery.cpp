/*
 * Sorts whatever lies under the journal's name into a JournalFound case, then acts on it.
 * InspectJournal only reads: it opens the file, decodes the header and compares it with the
 * archive. RecoverArchive starts from that answer and either leaves the file, removes it, or
 * applies its old bytes to the archive and then removes it. The journal goes only after the step
 * before it has succeeded, so a rollback that fails midway can be tried again.
 */
#include "write/journal_recovery.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "write/rollback_journal.h"

namespace velmor {

namespace {

// Both identity and length must match. If either cannot be read the answer is no, so the journal
// is reported as another file's and is not applied.
bool SameFile(const JournalHeader& header, ArchiveFile& archive) {
  const std::optional<FileIdentity> identity = archive.Identity();
  const auto size = archive.Size();
  return identity && *identity == header.file && size && *size == header.size;
}

}  // namespace

JournalInspection InspectJournal(DurableFolder& folder, const std::string& journalName, ArchiveFile& archive) {
  auto opened = folder.OpenForReading(journalName);
  if (!opened) {
    if (opened.error().systemError == ENOENT) return {JournalFound::None, std::nullopt};
    // A FIFO, a folder or a symbolic link under the journal's name was never ours.
    if (opened.error().notRegularFile || opened.error().systemError == ELOOP)
      return {JournalFound::NotAJournal, std::nullopt};
    return {JournalFound::Unreadable, opened.error()};
  }
  ArchiveFile& journal = *opened.value();
  const auto size = journal.Size();
  if (!size) return {JournalFound::Unreadable, size.error()};
  std::array<std::uint8_t, kJournalHeaderSize> head{};
  // A file shorter than 72 bytes is read as far as it goes, so that a torn header can still be
  // recognised below.
  const std::size_t have = static_cast<std::size_t>(std::min<std::int64_t>(*size, kJournalHeaderSize));
  if (have > 0) {
    if (FileStatus read = journal.ReadAt(0, std::span(head).first(have)); !read) {
      return {JournalFound::Unreadable, read.error()};
    }
  }
  const std::span<const std::uint8_t> bytes = std::span(head).first(have);
  const auto header = DecodeJournalHeader(bytes);
  if (!header) {
    // A header cut short or torn by a crash is ours if what is there is our signature or
    // nothing yet; anything else is someone's file, which is not ours to remove.
    const bool empty = std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    // A file of no bytes passes as `empty`, since all_of holds for an empty range. Under 8 bytes,
    // what is there must match the start of the signature: "VEL" is ours, "VEX" is not. The size
    // test also keeps the comparison inside the literal.
    const bool ours =
        empty || HasJournalSignature(bytes) || (bytes.size() < 8 && std::equal(bytes.begin(), bytes.end(), "VELMORJ1"));
    return {ours ? JournalFound::Incomplete : JournalFound::NotAJournal, std::nullopt};
  }
  if (header->state == JournalState::Writing) return {JournalFound::Incomplete, std::nullopt};
  // That leaves Undo, a record of a finished change, which must not be rolled back on open.
  if (header->state != JournalState::Hot) return {JournalFound::NotAJournal, std::nullopt};
  return {SameFile(*header, archive) ? JournalFound::Hot : JournalFound::OtherFile, std::nullopt};
}

RecoveryReport RecoverArchive(DurableFolder& folder, const std::string& journalName, ArchiveFile& archive) {
  const JournalInspection inspection = InspectJournal(folder, journalName, archive);
  RecoveryReport report;
  report.found = inspection.found;
  switch (inspection.found) {
    case JournalFound::None:
      return report;
    case JournalFound::OtherFile:
    case JournalFound::NotAJournal:
      report.kind = RecoveryKind::LeftAlone;
      return report;
    case JournalFound::Unreadable:
      report.kind = RecoveryKind::Failed;
      report.error = inspection.error;
      return report;
    case JournalFound::Incomplete: {
      report.kind = RecoveryKind::Discarded;
      FileStatus removed = folder.Remove(journalName);
      // Syncing the folder makes the removal itself last through a crash.
      if (removed) removed = folder.Sync();
      if (!removed) {
        report.kind = RecoveryKind::Failed;
        report.error = removed.error();
      }
      return report;
    }
    case JournalFound::Hot:
      break;
  }
  report.kind = RecoveryKind::RolledBack;
  // Opened anew, because InspectJournal's handle closed when it returned.
  auto opened = folder.OpenForReading(journalName);
  FileStatus done = opened ? ApplyJournalOldSide(*opened.value(), archive) : FileStatus{Failure{opened.error()}};
  // The old bytes are on the disk before their only other copy goes.
  if (done) done = folder.Remove(journalName);
  // Each step runs only if the one before succeeded, and `done` carries the first error to the
  // report. A crash before the removal leaves the journal hot, so the next call rolls back again.
  if (done) done = folder.Sync();
  if (!done) {
    report.kind = RecoveryKind::Failed;
    report.error = done.error();
  }
  return report;
}

}  // namespace velmor
