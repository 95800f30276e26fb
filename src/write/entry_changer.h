#pragma once
// Changes entries of one open archive part after part: a change of every entry is written
// while the scan goes on, some thousands of entries at a time. What a part needs is kept for
// the next (the planner's buffers, the central directory it found, the write batch's storage,
// the outcomes), so that a part costs no fresh memory and no second look at the archive.

#include <cstdint>
#include <span>
#include <vector>

#include "write/entry_planner.h"
#include "write/entry_time_change.h"
#include "write/entry_write_batch.h"

namespace velmor {

class EntryChanger {
 public:
  // Reads and writes through `file`, which must outlive the changer.
  EntryChanger(ArchiveFile& file, TDateTime picked, const ChangeOptions& options);
  EntryChanger(ArchiveFile& file, const PickedTime& picked, const ChangeOptions& options);

  // The entries at the positions, in order, as ChangeEntryTimes does; their outcomes stay
  // here until the next call. Flushes nothing.
  const std::vector<EntryOutcome>& Change(std::span<const std::int64_t> positions);
  // The listed entries, each checked against the listing first.
  const std::vector<EntryOutcome>& Change(const ListedArchive& listed);

  // The outcomes of the last call, handed over.
  std::vector<EntryOutcome> TakeOutcomes() { return std::move(outcomes_); }

  // Whether the changer writes this time with these options.
  bool Writes(const PickedTime& picked, const ChangeOptions& options) const {
    return picked == picked_ && options == options_;
  }

 private:
  template <class PositionOf, class Plan>
  void ChangeEach(std::size_t count, PositionOf positionOf, Plan plan);

  ArchiveFile& file_;
  PickedTime picked_;
  ChangeOptions options_;
  std::vector<EntryOutcome> outcomes_;
  EntryWriteBatch batch_;  // fills outcomes_
  EntryPlanner planner_;   // reads through the batch
};

}  // namespace velmor
