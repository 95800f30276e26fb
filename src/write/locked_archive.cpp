#include "write/locked_archive.h"

#include "scan/byte_source.h"

namespace velmor {

Result<LockedArchive, FileError> LockedArchive::Open(const std::filesystem::path& archive) {
  auto opened = PosixArchiveFile::Open(archive);
  if (!opened) return Failure{opened.error()};
  return LockedArchive(std::move(opened.value()));
}

ScanOutcome LockedArchive::Scan(TZipThread& scanner) {
  const auto size = file_->Size();
  FileByteSource source = FileByteSource::Borrow(file_->Descriptor(), size ? *size : 0);
  ScanOutcome outcome = scanner.ExecuteOn(source);
  outcome.file = file_->Identity();
  return outcome;
}

ListedArchive LockedArchive::Listing(const TZipThread& scanner) const {
  ListedArchive listed;
  listed.file = file_->Identity();
  listed.codePage = scanner.FCodePage;
  return listed;
}

LockedArchive::LockedArchive(std::unique_ptr<PosixArchiveFile> file) : file_(std::move(file)) {}

ChangeReport LockedArchive::Change(const ListedArchive& listed, TDateTime picked, const ChangeOptions& options) {
  ChangeReport report;
  report.entries = ChangeSome(listed, picked, options);
  report.flushError = Close();
  return report;
}

const std::vector<EntryOutcome>& LockedArchive::ChangeSome(const ListedArchive& listed, TDateTime picked,
                                                           const ChangeOptions& options) {
  return ChangeSome(listed, MakePickedTime(picked), options);
}

const std::vector<EntryOutcome>& LockedArchive::ChangeSome(const ListedArchive& listed, const PickedTime& picked,
                                                           const ChangeOptions& options) {
  if (!cached_) {
    const auto size = file_->Size();
    cached_ = std::make_unique<ReadCachingFile>(*file_, size ? *size : 0);
  }
  if (!changer_ || !changer_->Writes(picked, options)) {
    changer_ = std::make_unique<EntryChanger>(*cached_, picked, options);
  }
  return changer_->Change(listed);
}

std::optional<FileError> LockedArchive::Close() {
  changer_.reset();
  cached_.reset();
  if (const FileStatus closed = file_->Close(); !closed) return closed.error();
  return std::nullopt;
}

}  // namespace velmor
