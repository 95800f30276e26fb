#include "write/entry_time_change.h"

#include "write/lzh_time_writer.h"
#include "write/posix_archive_file.h"
#include "write/read_caching_file.h"
#include "write/zip_time_writer.h"

namespace velmor {

namespace {

Failure<EntryError> Fail(EntryWriteError kind, std::int64_t position, std::optional<FileError> file = std::nullopt) {
  return Failure{EntryError{kind, position, file}};
}

}  // namespace

PlanResult PlanEntryTime(ArchiveFile& file, std::int64_t headerPos, const PickedTime& picked,
                         const WriteOptions& options) {
  if (!IsPickableTime(picked.local)) return Fail(EntryWriteError::PickedTimeOutOfRange, headerPos);
  // Four bytes decide: an LZH header too may begin with "PK".
  auto central = ReadCentralRecordAt(file, headerPos);
  if (!central) return Failure{central.error()};
  if (!central->has_value()) return PlanLzhEntryTime(file, headerPos, picked, options);
  return PlanZipEntryTime(file, headerPos, **central, picked, options);
}

std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, std::span<const std::int64_t> positions, TDateTime picked,
                                           const ChangeOptions& options) {
  const PickedTime values = MakePickedTime(picked);
  std::vector<EntryOutcome> outcomes;
  outcomes.reserve(positions.size());
  for (const std::int64_t position : positions) {
    PlanResult plan = PlanEntryTime(file, position, values, options.write);
    if (!plan) {
      outcomes.push_back({position, Failure{plan.error()}, {}});
    } else if (options.dryRun) {
      outcomes.push_back({position, plan->storedTime, plan->leftAlone});
    } else {
      EntryResult stored = ApplyEntryRewrite(file, *plan);
      outcomes.push_back({position, stored, stored ? plan->leftAlone : std::vector<LeftAloneTimeField>{}});
    }
  }
  return outcomes;
}

Result<ChangeReport, FileError> ChangeEntryTimes(const std::filesystem::path& archive,
                                                 std::span<const std::int64_t> positions, TDateTime picked,
                                                 const ChangeOptions& options) {
  auto opened = PosixArchiveFile::Open(archive);
  if (!opened) return Failure{opened.error()};
  PosixArchiveFile& file = *opened.value();
  std::error_code noSize;
  const auto size = std::filesystem::file_size(archive, noSize);
  ReadCachingFile cached(file, noSize ? 0 : static_cast<std::int64_t>(size));
  ChangeReport report;
  report.entries = ChangeEntryTimes(cached, positions, picked, options);
  if (const FileStatus closed = file.Close(); !closed) report.flushError = closed.error();
  return report;
}

}  // namespace velmor
