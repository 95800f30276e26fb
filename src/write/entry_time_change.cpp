#include "write/entry_time_change.h"

#include "write/entry_planner.h"
#include "write/entry_write_batch.h"
#include "write/lzh_time_writer.h"
#include "write/posix_archive_file.h"
#include "write/read_caching_file.h"
#include "write/zip_time_writer.h"

namespace velmor {

namespace {

Failure<EntryError> Fail(EntryWriteError kind, std::int64_t position, std::optional<FileError> file = std::nullopt) {
  return Failure{EntryError{kind, position, file}};
}

// Plans and writes entries 0 .. count - 1 in order. `positionOf(i)` is entry i's header
// position; `plan(i, planner)` plans entry i with the planner, which reads through the
// batch. The writes go out in batches.
template <class PositionOf, class Plan>
std::vector<EntryOutcome> ChangeEach(ArchiveFile& file, std::size_t count, PositionOf positionOf, Plan plan,
                                     TDateTime picked, const ChangeOptions& options) {
  std::vector<EntryOutcome> outcomes;
  outcomes.reserve(count);
  EntryWriteBatch batch(file, outcomes);
  EntryPlanner planner(batch.file(), MakePickedTime(picked), options.write);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t position = positionOf(i);
    PlanResult planned = plan(i, planner);
    if (!planned) {
      outcomes.push_back({position, Failure{planned.error()}, {}});
    } else if (options.dryRun) {
      outcomes.push_back({position, planned->storedTime, planned->leftAlone});
    } else {
      // Filled in when the batch is sent.
      outcomes.push_back({position, Failure{EntryError{EntryWriteError::IoFailed, position, std::nullopt}}, {}});
      batch.Add(i, std::move(planned.value()));  // value(): operator* gives a const reference
    }
  }
  batch.Send();
  return outcomes;
}

// Opens the archive as a change does; the header reads go through a few windows of it.
template <class Change>
Result<ChangeReport, FileError> OpenAndChange(const std::filesystem::path& archive, Change change) {
  auto opened = PosixArchiveFile::Open(archive);
  if (!opened) return Failure{opened.error()};
  PosixArchiveFile& file = *opened.value();
  const auto size = file.Size();
  ReadCachingFile cached(file, size ? *size : 0);
  return CloseAfterChange(file, change(cached));
}

}  // namespace

PlanResult PlanEntryTime(ArchiveFile& file, std::int64_t headerPos, const PickedTime& picked,
                         const WriteOptions& options, ZipArchiveDirectory& directory) {
  if (!IsPickableTime(picked.local)) return Fail(EntryWriteError::PickedTimeOutOfRange, headerPos);
  // Four bytes decide: an LZH header too may begin with "PK".
  auto central = ReadCentralRecordAt(file, headerPos);
  if (!central) return Failure{central.error()};
  if (!central->has_value()) return PlanLzhEntryTime(file, headerPos, picked, options);
  if (auto outside = directory.Check(headerPos)) return Failure{*outside};
  return PlanZipEntryTime(file, headerPos, **central, picked, options);
}

std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, std::span<const std::int64_t> positions, TDateTime picked,
                                           const ChangeOptions& options) {
  return ChangeEach(
      file, positions.size(), [&](std::size_t i) { return positions[i]; },
      [&](std::size_t i, EntryPlanner& planner) { return planner.Plan(positions[i]); }, picked, options);
}

std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, const ListedArchive& listed, TDateTime picked,
                                           const ChangeOptions& options) {
  // Another file under the listed name: none of its headers is what was listed.
  const std::optional<FileIdentity> now = file.Identity();
  const bool sameFile = !listed.file || (now && *now == *listed.file);
  return ChangeEach(
      file, listed.entries.size(), [&](std::size_t i) { return listed.entries[i].headerPos; },
      [&](std::size_t i, EntryPlanner& planner) -> PlanResult {
        const ListedEntry& entry = listed.entries[i];
        if (!sameFile) return Failure{EntryError{EntryWriteError::ChangedSinceListing, entry.headerPos, std::nullopt}};
        return planner.PlanListed(entry, listed.codePage);
      },
      picked, options);
}

ChangeReport CloseAfterChange(PosixArchiveFile& file, std::vector<EntryOutcome> entries) {
  ChangeReport report;
  report.entries = std::move(entries);
  if (const FileStatus closed = file.Close(); !closed) report.flushError = closed.error();
  return report;
}

Result<ChangeReport, FileError> ChangeEntryTimes(const std::filesystem::path& archive,
                                                 std::span<const std::int64_t> positions, TDateTime picked,
                                                 const ChangeOptions& options) {
  return OpenAndChange(archive, [&](ArchiveFile& file) { return ChangeEntryTimes(file, positions, picked, options); });
}

Result<ChangeReport, FileError> ChangeEntryTimes(const std::filesystem::path& archive, const ListedArchive& listed,
                                                 TDateTime picked, const ChangeOptions& options) {
  return OpenAndChange(archive, [&](ArchiveFile& file) { return ChangeEntryTimes(file, listed, picked, options); });
}

}  // namespace velmor
