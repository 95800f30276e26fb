#include "write/undo_change.h"

#include <algorithm>
#include <map>

#include "write/read_caching_file.h"

namespace velmor {

namespace {

Failure<UndoFailure> Fail(UndoError kind, std::optional<FileError> file = std::nullopt, std::int64_t position = -1) {
  return Failure{UndoFailure{kind, file, position}};
}

// The byte ranges a later record of the change wrote: those bytes need not hold what an
// earlier record wrote.
class LaterRanges {
 public:
  bool Covers(std::int64_t position) const {
    auto after = ranges_.upper_bound(position);
    if (after == ranges_.begin()) return false;
    return std::prev(after)->second > position;
  }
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

Result<UndoPlan, UndoFailure> UndoLastChange(JournaledArchive& archive, UndoStore& store, const std::string& key,
                                             bool dryRun) {
  const std::unique_ptr<ArchiveFile> file = store.Find(key);
  if (!file) return Fail(UndoError::NoRecord);
  const auto record = ReadUndoRecord(*file);
  if (!record || record->key != key) return Fail(UndoError::Damaged);
  ArchiveFile& target = archive.file();
  const auto size = target.Size();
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
  for (auto it = record->offsets.rbegin(); it != record->offsets.rend(); ++it) {
    std::int64_t next = 0;
    const auto one = reader.ReadAt(*it, next);
    if (!one) return Fail(UndoError::Damaged);
    if (one->kind == JournalRecordKind::Times) {
      const auto times = target.Times();
      if (!times) return Fail(UndoError::WriteFailed, times.error());
      const FileTimes wrote = DecodeFileTimes(one->newBytes);
      if (!plan.times && (times->modificationSeconds != wrote.modificationSeconds ||
                          times->modificationNanoseconds != wrote.modificationNanoseconds)) {
        return Fail(UndoError::ChangedSince);
      }
      plan.times = true;
      continue;
    }
    now.resize(one->newBytes.size());
    if (FileStatus read = target.ReadAt(one->position, now); !read) {
      return read.error().cameShort() ? Fail(UndoError::ChangedSince, std::nullopt, one->position)
                                      : Fail(UndoError::WriteFailed, read.error());
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i] != one->newBytes[i] && !later.Covers(one->position + static_cast<std::int64_t>(i))) {
        return Fail(UndoError::ChangedSince, std::nullopt, one->position);
      }
    }
    later.Add(one->position, one->position + static_cast<std::int64_t>(now.size()));
    plan.restored.push_back(*one);
  }
  if (dryRun) return plan;

  for (const JournalRecord& one : plan.restored) {
    if (FileStatus put = target.WriteAt(one.position, one.oldBytes); !put) {
      return Fail(UndoError::WriteFailed, put.error());
    }
  }
  // The file's own times last: the writes above change its modification time.
  if (plan.times) {
    for (auto it = record->offsets.begin(); it != record->offsets.end(); ++it) {
      std::int64_t next = 0;
      const auto one = reader.ReadAt(*it, next);
      if (!one) return Fail(UndoError::Damaged);
      if (one->kind != JournalRecordKind::Times) continue;
      if (FileStatus put = target.SetTimes(DecodeFileTimes(one->oldBytes)); !put) {
        return Fail(UndoError::WriteFailed, put.error());
      }
      break;  // the first record holds the times from before the change
    }
  }
  return plan;
}

}  // namespace velmor
