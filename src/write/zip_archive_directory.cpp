/*
 * Decides for one central record at a time whether it may be written, and tells how far the
 * archive's offsets are shifted. Both answers go through Look, which searches for the directory
 * once and keeps the outcome, even when none was found. The entry spans are read later, for the
 * first record that lies inside the directory.
 */
#include "write/zip_archive_directory.h"

#include <algorithm>

namespace velmor {

std::optional<EntryFailure> ZipArchiveDirectory::Look(std::int64_t headerPos) {
  if (!looked_) {
    const auto size = file_.Size();
    if (!size) return EntryFailure{EntryWriteError::IoFailed, headerPos, size.error()};
    std::optional<FileFailure> failed;
    directory_ = FindZipCentralDirectory(*size, [&](std::int64_t offset, std::span<std::uint8_t> out) -> std::size_t {
      if (failed) return 0;
      // What lies past the end is not there: the finder asks for the tail and a signature.
      const std::int64_t available = std::max<std::int64_t>(0, *size - offset);
      const auto count =
          static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(out.size())));
      if (count == 0) return 0;
      if (const FileStatus read = file_.ReadAt(offset, out.first(count)); !read) {
        failed = read.error();
        return 0;
      }
      return count;
    });
    // To the finder a failed read looks like missing bytes, so the error is checked before looked_
    // is set; otherwise it would pass for an archive without a directory.
    if (failed) return EntryFailure{EntryWriteError::IoFailed, headerPos, *failed};
    fileSize_ = *size;
    looked_ = true;
  }
  return std::nullopt;
}

Result<std::int64_t, EntryFailure> ZipArchiveDirectory::PrefixShift(std::int64_t headerPos) {
  if (auto failed = Look(headerPos)) return Failure{*failed};
  return directory_ ? directory_->shift : std::int64_t{0};
}

std::optional<EntryFailure> ZipArchiveDirectory::Check(std::int64_t headerPos) {
  if (auto failed = Look(headerPos)) return failed;
  if (!directory_) return std::nullopt;
  if (!directory_->Contains(headerPos)) {
    return EntryFailure{EntryWriteError::ZipRecordOutsideDirectory, headerPos, std::nullopt};
  }
  if (!spans_) {
    auto read = ZipEntrySpans::Read(file_, fileSize_, *directory_);
    // The failure may have come from another record, so it is reported under the one asked about.
    if (!read) return EntryFailure{read.error().kind, headerPos, read.error().file};
    spans_ = std::move(read.value());
  }
  if (spans_->LocalHeaderCovered(headerPos)) {
    return EntryFailure{EntryWriteError::ZipLocalHeaderOverlaps, headerPos, std::nullopt};
  }
  return std::nullopt;
}

}  // namespace velmor
