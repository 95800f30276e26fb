#pragma once
// Takes an archive's last change back from its undo record: only when the record is of this
// very file and every range still holds what the change wrote, so that an archive changed
// since, by another program or another change, is never written into. The old bytes go in
// through the archive's journal like any change, and the undo is itself kept as the next
// record: undoing it again redoes the change.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "write/journaled_archive.h"
#include "write/undo_store.h"

namespace velmor {

enum class UndoError {
  NoRecord,      // no change of this archive is kept
  Damaged,       // the record cannot be read whole
  OtherFile,     // the record is of another file under this name (replaced since)
  ChangedSince,  // a range no longer holds what the change wrote
  WriteFailed,   // a write or a read failed (see file); what was written is taken back
};

struct UndoFailure {
  UndoError kind = UndoError::NoRecord;
  std::optional<FileFailure> file;
  std::int64_t position = -1;  // ChangedSince: the first range found changed
};

struct UndoPlan {
  // The byte ranges put back, in the order they are written, with the bytes they get.
  std::vector<JournalRecord> restored;
  // The archive file's own times from before the change, when the change set them.
  std::optional<FileTimes> times;
};

// Reads the archive's record and checks it against `archive` (open for a change), writing
// nothing: what ApplyUndo then writes, or why it must not.
Result<UndoPlan, UndoFailure> PlanUndo(JournaledArchive& archive, UndoStore& store, const std::string& key);

// Writes the old side of every range of the plan, last first, and the file's times last,
// through the archive's journal. The caller commits or rolls back.
Result<Done, UndoFailure> ApplyUndo(JournaledArchive& archive, const UndoPlan& plan);

}  // namespace velmor
