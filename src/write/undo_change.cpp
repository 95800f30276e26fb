/*
 * Checks an undo record against the archive as it now stands, then writes the old bytes back.
 * PlanUndo only reads: it walks the records from last to first and builds a plan, or refuses with
 * the reason. ApplyUndo writes that plan in the order it was built and checks nothing again, so
 * the archive must not change between the two calls.
 */
#include "write/undo_change.h"

#include <algorithm>
#include <map>

#include "write/read_caching_file.h"

namespace velmor {

namespace {

Failure<UndoFailure> Fail(UndoError kind, std::optional<FileFailure> file = std::nullopt, std::int64_t position = -1) {
  return Failure{UndoFailure{kind, file, position}};
}

// The byte ranges a later record of the change wrote: those bytes need not hold what an
// earlier record wrote.
class LaterRanges {
 public:
  // Ranges are half-open and kept disjoint, so only the last one starting at or before the
  // position can hold it. With [10, 20) stored, 19 is covered and 20 is not.
  bool Covers(std::int64_t position) const {
    auto after = ranges_.upper_bound(position);
    if (after == ranges_.begin()) return false;
    return std::prev(after)->second > position;
  }
  // Merges every range that overlaps or touches the new one, which keeps the map disjoint for
  // Covers. Adding [20, 30) to [10, 20) steps back to the earlier range, erases it and stores [10,
  // 30).
  void Add(std::int64_t start, std::int64_t end) {
    auto it = ranges_.upper_bound(start);
    if (it != ranges_.begin() && std::prev(it)->second >= start) --it;
    while (it != ranges_.end() && it->first <= end) {
      start = std::min(start, it->first);
      end = std::max(end, it->second);
      it = ranges_.erase(it);
    }
    ranges_.emplace(start, end);
  }

 private:
  std::map<std::int64_t, std::int64_t> ranges_;
};

}  // namespace

Result<UndoPlan, UndoFailure> PlanUndo(JournaledArchive& archive, UndoStore& store, const std::string& key) {
  const std::unique_ptr<ArchiveFile> file = store.Find(key);
  if (!file) return Fail(UndoError::NoRecord);
  const auto record = ReadUndoRecord(*file);
  if (!record || record->key != key) return Fail(UndoError::Damaged);
  ArchiveFile& target = archive.file();
  const auto size = target.Size();
  // Identity and length both have to match the header, before any range is compared.
  if (!target.Identity() || *target.Identity() != record->header.file || !size || *size != record->header.size) {
    return Fail(UndoError::OtherFile);
  }
  const auto recordSize = file->Size();
  if (!recordSize) return Fail(UndoError::Damaged);
  ReadCachingFile cached(*file, *recordSize);
  JournalReader reader(cached);

  // Every range checked before any is written: last record first, each byte against the
  // last record that wrote it.
  UndoPlan plan;
  LaterRanges later;
  std::vector<std::uint8_t> now;
  std::optional<UndoFailure> refused;
  const auto check = [&](const JournalRecord& one) {
    if (one.kind == JournalRecordKind::Times) {
      const auto times = target.Times();
      if (!times) {
        refused = UndoFailure{UndoError::WriteFailed, times.error(), -1};
        return false;
      }
      // Only the modification time is compared, down to its nanoseconds.
      const FileTimes wrote = DecodeFileTimes(one.newBytes);
      // The last times record says what the file must hold now; the first, what it held before.
      if (!plan.times && (times->modificationSeconds != wrote.modificationSeconds ||
                          times->modificationNanoseconds != wrote.modificationNanoseconds)) {
        refused = UndoFailure{UndoError::ChangedSince, std::nullopt, -1};
        return false;
      }
      plan.times = DecodeFileTimes(one.oldBytes);
      return true;
    }
    now.resize(one.newBytes.size());
    if (FileStatus read = target.ReadAt(one.position, now); !read) {
      // An archive that ends inside the range no longer holds what was written there, so a short
      // read counts as a change and not as a failed read.
      refused = read.error().CameShort() ? UndoFailure{UndoError::ChangedSince, std::nullopt, one.position}
                                         : UndoFailure{UndoError::WriteFailed, read.error(), -1};
      return false;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      // If a record wrote [100, 104) and a later one [102, 106), the later is checked whole and
      // the earlier only at 100 and 101.
      if (now[i] != one.newBytes[i] && !later.Covers(one.position + static_cast<std::int64_t>(i))) {
        refused = UndoFailure{UndoError::ChangedSince, std::nullopt, one.position};
        return false;
      }
    }
    // Added only after the comparison: earlier, the range would cover itself and no difference in
    // it would be found.
    later.Add(one.position, one.position + static_cast<std::int64_t>(now.size()));
    plan.restored.push_back(one);
    return true;
  };
  if (!reader.VisitBackward(record->offsets, check)) return Fail(UndoError::Damaged);
  if (refused) return Failure{*refused};
  return plan;
}

Result<Done, UndoFailure> ApplyUndo(JournaledArchive& archive, const UndoPlan& plan) {
  ArchiveFile& target = archive.file();
  // The plan already runs from last record to first, so where ranges overlap the oldest bytes are
  // written last and remain.
  for (const JournalRecord& one : plan.restored) {
    if (FileStatus put = target.WriteAt(one.position, one.oldBytes); !put) {
      return Fail(UndoError::WriteFailed, put.error());
    }
  }
  // The file's own times last: the writes above change its modification time.
  if (plan.times) {
    if (FileStatus put = target.SetTimes(*plan.times); !put) return Fail(UndoError::WriteFailed, put.error());
  }
  return Done{};
}

}  // namespace velmor
