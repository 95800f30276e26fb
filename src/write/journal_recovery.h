#pragma once
// What the next open of an archive does with a journal it finds beside it, before it reads
// anything else: a complete journal of this very file is rolled back; one that was never
// completed is removed (the archive was not touched); one of another file, or a file of the
// journal's name that is no journal, is left alone and reported. A journal that cannot be
// applied whole is kept: it may be the only copy of the old bytes.

#include <optional>
#include <string>

#include "write/durable_folder.h"
#include "write/journal_format.h"

namespace velmor {

enum class JournalFound {
  None,         // no file of the journal's name
  Incomplete,   // never completed: the archive is as it was
  Hot,          // complete, of this file: the archive may be half changed
  OtherFile,    // complete, of another file (the archive was replaced since)
  NotAJournal,  // a file of that name that is not a journal of ours
  Unreadable,   // could not be read (see error)
};

struct JournalInspection {
  JournalFound found = JournalFound::None;
  std::optional<FileFailure> error;
};

// Looks without writing. `archive` is the archive open at least for reading.
JournalInspection InspectJournal(DurableFolder& folder, const std::string& journalName, ArchiveFile& archive);

enum class RecoveryKind {
  Nothing,     // no journal
  RolledBack,  // an interrupted change was undone
  Discarded,   // an incomplete journal was removed; the archive was not touched
  LeftAlone,   // a journal of another file, or no journal of ours: not applied (see found)
  Failed,      // a hot journal could not be rolled back (or removed): it is kept (see error)
};

struct RecoveryReport {
  RecoveryKind kind = RecoveryKind::Nothing;
  JournalFound found = JournalFound::None;
  std::optional<FileFailure> error;
};

// `archive` open for reading and writing, and locked: no other change of ours runs.
RecoveryReport RecoverArchive(DurableFolder& folder, const std::string& journalName, ArchiveFile& archive);

}  // namespace velmor
