#include "write/locked_archive.h"

#include "scan/byte_source.h"
#include "write/read_caching_file.h"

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

ChangeReport LockedArchive::Change(const ListedArchive& listed, TDateTime picked, const ChangeOptions& options) {
  const auto size = file_->Size();
  ReadCachingFile cached(*file_, size ? *size : 0);
  return CloseAfterChange(*file_, ChangeEntryTimes(cached, listed, picked, options));
}

}  // namespace velmor
