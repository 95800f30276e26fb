#include "write/entry_changer.h"

namespace velmor {

EntryChanger::EntryChanger(ArchiveFile& file, TDateTime picked, const ChangeOptions& options)
    : EntryChanger(file, MakePickedTime(picked), options) {}

EntryChanger::EntryChanger(ArchiveFile& file, const PickedTime& picked, const ChangeOptions& options)
    : file_(file),
      picked_(picked),
      options_(options),
      batch_(file, outcomes_),
      planner_(batch_.file(), picked, options.write) {}

// Plans and writes entries 0 .. count - 1 in order. `positionOf(i)` is entry i's header
// position; `plan(i)` plans entry i. The writes go out in batches.
template <class PositionOf, class Plan>
void EntryChanger::ChangeEach(std::size_t count, PositionOf positionOf, Plan plan) {
  outcomes_.clear();
  outcomes_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t position = positionOf(i);
    PlanResult planned = plan(i);
    if (!planned) {
      outcomes_.push_back({position, Failure{planned.error()}, {}});
    } else if (planned->kept) {
      outcomes_.push_back({position, planned->storedTime, {}, true});
    } else if (options_.dryRun) {
      outcomes_.push_back({position, planned->storedTime, planned->leftAlone});
    } else {
      // Filled in when the batch is sent.
      outcomes_.push_back({position, FailEntry(EntryWriteError::IoFailed, position), {}});
      batch_.Add(i, std::move(planned.value()));  // value(): operator* gives a const reference
    }
  }
  batch_.Send();
}

const std::vector<EntryOutcome>& EntryChanger::Change(std::span<const std::int64_t> positions) {
  ChangeEach(
      positions.size(), [&](std::size_t i) { return positions[i]; },
      [&](std::size_t i) { return planner_.Plan(positions[i]); });
  return outcomes_;
}

const std::vector<EntryOutcome>& EntryChanger::Change(const ListedArchive& listed) {
  // Another file under the listed name: none of its headers is what was listed.
  const std::optional<FileIdentity> now = file_.Identity();
  const bool sameFile = !listed.file || (now && *now == *listed.file);
  ChangeEach(
      listed.entries.size(), [&](std::size_t i) { return listed.entries[i].headerPos; },
      [&](std::size_t i) -> PlanResult {
        const ListedEntry& entry = listed.entries[i];
        if (!sameFile) return FailEntry(EntryWriteError::ChangedSinceListing, entry.headerPos);
        return planner_.PlanListed(entry, listed.codePage);
      });
  return outcomes_;
}

}  // namespace velmor
