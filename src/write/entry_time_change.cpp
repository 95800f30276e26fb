#include "write/entry_time_change.h"

#include <array>

#include "core/zip_header.h"
#include "write/lzh_time_writer.h"
#include "write/posix_archive_file.h"
#include "write/zip_time_writer.h"

namespace velmor {

namespace {

Failure<EntryError> Fail(EntryWriteError kind, std::int64_t position,
                         std::optional<FileError> file = std::nullopt) {
  return Failure{EntryError{kind, position, file}};
}

}  // namespace

PlanResult PlanEntryTime(ArchiveFile& file, std::int64_t headerPos, const PickedTime& picked,
                         const WriteOptions& options) {
  if (!IsPickableTime(picked.local)) return Fail(EntryWriteError::PickedTimeOutOfRange, headerPos);
  if (headerPos < 0) return Fail(EntryWriteError::NoHeaderAtPosition, headerPos);

  // Four bytes decide: an LZH header too may begin with "PK". They are read alone so that a
  // small LZH header near the end of the file is not taken for one that runs past it.
  std::array<std::uint8_t, kZipCentralHeaderSize> central{};
  const auto signature = std::span(central).first(kCentralHeaderSignature.size());
  if (const FileStatus read = ReadAt(file, headerPos, signature); !read) {
    if (read.error().op == FileOp::Read && read.error().cameShort()) {
      return Fail(EntryWriteError::NoHeaderAtPosition, headerPos);
    }
    return Fail(EntryWriteError::IoFailed, headerPos, read.error());
  }
  if (!IsZipCentralRecord(signature)) return PlanLzhEntryTime(file, headerPos, picked, options);

  if (const FileStatus read = file.Read(std::span(central).subspan(signature.size())); !read) {
    if (read.error().op == FileOp::Read && read.error().cameShort()) {
      return Fail(EntryWriteError::HeaderPastEndOfFile, headerPos);
    }
    return Fail(EntryWriteError::IoFailed, headerPos, read.error());
  }
  return PlanZipEntryTime(file, headerPos, central, picked, options);
}

std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, std::span<const std::int64_t> positions,
                                           TDateTime picked, const ChangeOptions& options) {
  const PickedTime values = MakePickedTime(picked);
  std::vector<EntryOutcome> outcomes;
  outcomes.reserve(positions.size());
  for (const std::int64_t position : positions) {
    PlanResult plan = PlanEntryTime(file, position, values, options.write);
    if (!plan) {
      outcomes.push_back({position, Failure{plan.error()}});
    } else if (options.dryRun) {
      outcomes.push_back({position, plan->storedTime});
    } else {
      outcomes.push_back({position, ApplyEntryRewrite(file, *plan)});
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
  ChangeReport report;
  report.entries = ChangeEntryTimes(file, positions, picked, options);
  if (const FileStatus closed = file.Close(); !closed) report.flushError = closed.error();
  return report;
}

}  // namespace velmor
