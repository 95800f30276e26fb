#include "write/entry_write_batch.h"

#include <algorithm>
#include <limits>

namespace velmor {

bool EntryWriteBatch::Touches(std::int64_t position, std::size_t size) const {
  if (held_.empty()) return false;
  const std::int64_t end = position + static_cast<std::int64_t>(size);
  auto after = held_.lower_bound(end);  // the first range starting at or past the end
  if (after == held_.begin()) return false;
  --after;
  return after->second > position;
}

void EntryWriteBatch::Hold(std::int64_t position, std::size_t size) {
  std::int64_t start = position;
  std::int64_t end = position + static_cast<std::int64_t>(size);
  // Ranges that overlap this one or lie near it are merged into it: the few bytes between
  // count as held too, which at worst sends a batch early, and the map stays a few ranges
  // long when the entries lie one after another.
  constexpr std::int64_t kNear = 4096;
  auto it = held_.upper_bound(start);
  // Mostly the range only extends the one before it (the entries come in file order): that
  // one grows in place, with no node of the map made or freed.
  if (it != held_.begin()) {
    const auto before = std::prev(it);
    if (before->second + kNear >= start && (it == held_.end() || it->first > end + kNear)) {
      before->second = std::max(before->second, end);
      return;
    }
  }
  if (it != held_.begin() && std::prev(it)->second + kNear >= start) --it;
  while (it != held_.end() && it->first <= end + kNear) {
    start = std::min(start, it->first);
    end = std::max(end, it->second);
    it = held_.erase(it);
  }
  held_.emplace(start, end);
}

void EntryWriteBatch::Add(std::size_t index, EntryRewrite&& plan) {
  for (const BytePatch& patch : plan.patches) {
    if (Touches(patch.position, patch.replacement.size())) {
      Send();
      break;
    }
  }
  for (const BytePatch& patch : plan.patches) Hold(patch.position, patch.replacement.size());
  waiting_.push_back(Waiting{index, std::move(plan)});
  if (waiting_.size() >= kMaxEntries) Send();
}

void EntryWriteBatch::Finish(const Waiting& entry, std::size_t failedPatch, const FileFailure& error) {
  const EntryRewrite& plan = entry.plan;
  EntryOutcome& outcome = outcomes_[entry.index];
  // The failed write may have changed part of its run, so it is put back too.
  for (std::size_t j = failedPatch + 1; j-- > 0;) {
    const FileStatus restored = file_.WriteAt(plan.patches[j].position, plan.patches[j].original);
    if (!restored) {
      outcome.stored = FailEntry(EntryWriteError::HalfWritten, plan.headerPos, restored.error());
      return;
    }
  }
  outcome.stored = FailEntry(EntryWriteError::IoFailed, plan.headerPos, error);
}

void EntryWriteBatch::Send() {
  if (waiting_.empty()) return;
  constexpr std::size_t kWritten = std::numeric_limits<std::size_t>::max();
  // Kept from batch to batch, as waiting_ is: a batch needs no fresh memory.
  std::vector<std::size_t>& failedPatch = failedPatch_;
  std::vector<FileFailure>& errors = errors_;
  std::vector<PositionedWrite>& writes = writes_;
  std::vector<std::size_t>& writers = writers_;
  failedPatch.assign(waiting_.size(), kWritten);
  errors.assign(waiting_.size(), FileFailure{});
  // Every patch of the batch announced at once: a journal takes them with one sync, not one
  // per round. When it cannot, no entry is written.
  writes.clear();
  for (const Waiting& entry : waiting_) {
    for (const BytePatch& patch : entry.plan.patches) writes.push_back({patch.position, patch.replacement});
  }
  if (const FileStatus prepared = file_.Prepare(writes); !prepared) {
    failedPatch.assign(waiting_.size(), 0);
    errors.assign(waiting_.size(), prepared.error());
  }
  // One pass over the batch per patch an entry can have, and no pass more.
  for (std::size_t round = 0; round < PatchList::kMaxPatches; ++round) {
    writes.clear();
    writers.clear();
    for (std::size_t e = 0; e < waiting_.size(); ++e) {
      const auto& patches = waiting_[e].plan.patches;
      if (round >= patches.size() || failedPatch[e] != kWritten) continue;
      writes.push_back({patches[round].position, patches[round].replacement});
      writers.push_back(e);
    }
    if (writes.empty()) break;
    const std::vector<FileStatus> statuses = file_.WriteEach(writes);
    for (std::size_t w = 0; w < writes.size(); ++w) {
      if (statuses[w]) continue;
      failedPatch[writers[w]] = round;
      errors[writers[w]] = statuses[w].error();
    }
  }
  file_.EndPrepared();
  for (std::size_t e = 0; e < waiting_.size(); ++e) {
    Waiting& entry = waiting_[e];
    if (failedPatch[e] == kWritten) {
      outcomes_[entry.index].stored = entry.plan.storedTime;
      outcomes_[entry.index].leftAlone = std::move(entry.plan.leftAlone);  // the batch is cleared below
    } else {
      Finish(entry, failedPatch[e], errors[e]);
    }
  }
  waiting_.clear();
  held_.clear();
}

// Stream reads and writes say nothing of where they fall: the batch goes out before them.
FileStatus EntryWriteBatch::Guard::Seek(std::int64_t position) {
  batch_.Send();
  return batch_.file_.Seek(position);
}

FileStatus EntryWriteBatch::Guard::Read(std::span<std::uint8_t> into) {
  batch_.Send();
  return batch_.file_.Read(into);
}

FileStatus EntryWriteBatch::Guard::Write(std::span<const std::uint8_t> bytes) {
  batch_.Send();
  return batch_.file_.Write(bytes);
}

FileStatus EntryWriteBatch::Guard::Flush() {
  batch_.Send();
  return batch_.file_.Flush();
}

FileStatus EntryWriteBatch::Guard::ReadAt(std::int64_t position, std::span<std::uint8_t> into) {
  if (batch_.Touches(position, into.size())) batch_.Send();
  return batch_.file_.ReadAt(position, into);
}

FileStatus EntryWriteBatch::Guard::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  if (batch_.Touches(position, bytes.size())) batch_.Send();
  return batch_.file_.WriteAt(position, bytes);
}

}  // namespace velmor
