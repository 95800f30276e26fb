#include "write/lzh_header_image.h"

#include <algorithm>
#include <optional>

#include "core/lzh_size_rules.h"

namespace velmor {

namespace {

// What the writer says of a header the reader refuses.
EntryWriteError WriteErrorOf(LzhHeaderError error) {
  switch (error) {
    case LzhHeaderError::UnknownMethod:
    case LzhHeaderError::EmptyName:
      return EntryWriteError::NoHeaderAtPosition;
    case LzhHeaderError::UnsupportedLevel:
      return EntryWriteError::LzhLevelUnsupported;
    case LzhHeaderError::ChecksumMismatch:
    case LzhHeaderError::CrcMismatch:
      return EntryWriteError::LzhChecksumMismatch;
    case LzhHeaderError::PastEndOfFile:
      return EntryWriteError::HeaderPastEndOfFile;
    case LzhHeaderError::TooShort:
    case LzhHeaderError::ExtendedHeaderTooShort:
    case LzhHeaderError::ChainOutsideHeader:
      break;
  }
  return EntryWriteError::LzhMalformed;
}

LzhHeaderLayout LayoutOf(const LzhHeader& header) {
  LzhHeaderLayout layout;
  layout.level = header.level;
  layout.baseSize = header.level == 2 ? kLzhLevel2BaseSize : header.baseSize;
  layout.nameLength = header.level == 2 ? 0 : header.image[kLzhNameLengthOffset];
  layout.extended = header.extendedHeaders;
  return layout;
}

// The archive from the header's first byte on, as the reader reads it: the bytes past the end
// of the file are not read (the reader refuses a header that needs them); the first failed read
// is kept.
class FileHeaderSource final : public LzhHeaderSource {
 public:
  FileHeaderSource(ArchiveFile& file, std::int64_t position, std::int64_t fileSize)
      : file_(file),
        position_(position),
        toEnd_(static_cast<std::size_t>(std::max<std::int64_t>(fileSize - position, 0))) {}
  void ReadAt(std::size_t offset, std::span<std::uint8_t> out) override {
    const std::size_t count = offset < toEnd_ ? std::min(out.size(), toEnd_ - offset) : 0;
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), std::uint8_t{0});
    if (count == 0) return;
    if (const FileStatus read = file_.ReadAt(position_ + static_cast<std::int64_t>(offset), out.first(count)); !read) {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
      if (!failure_) failure_ = read.error();
    }
  }
  std::size_t BytesToEnd() const override { return toEnd_; }
  const std::optional<FileFailure>& failure() const { return failure_; }

 private:
  ArchiveFile& file_;
  std::int64_t position_;
  std::size_t toEnd_;
  std::optional<FileFailure> failure_;
};

// A read that came up short means the file ended before the header: it shrank meanwhile.
EntryFailure ReadFailure(const FileFailure& error, std::int64_t position) {
  if (error.op == FileOp::Read && error.CameShort()) {
    return EntryFailure{EntryWriteError::HeaderPastEndOfFile, position, std::nullopt};
  }
  return EntryFailure{EntryWriteError::IoFailed, position, error};
}

}  // namespace

Result<LzhHeaderRead, EntryFailure> ReadLzhHeader(ArchiveFile& file, std::int64_t position) {
  // Only the emptiness of the name counts here, which no code page changes.
  return ReadLzhHeader(file, position, CodePage::Default());
}

Result<LzhHeaderRead, EntryFailure> ReadLzhHeader(ArchiveFile& file, std::int64_t position, const CodePage& codePage) {
  const auto size = file.Size();
  if (!size) return FailEntry(EntryWriteError::IoFailed, position, size.error());
  FileHeaderSource source(file, position, *size);
  LzhHeaderReader reader;
  auto header = reader.Read(source, codePage, true);
  // A failed read may be what made the header fail: it is reported first.
  if (source.failure()) return Failure{ReadFailure(*source.failure(), position)};
  if (!header) return FailEntry(WriteErrorOf(header.error().error), position);

  LzhHeaderRead read;
  read.bytes.resize(header->totalSize);
  if (const FileStatus status = file.ReadAt(position, read.bytes); !status) {
    return Failure{ReadFailure(status.error(), position)};
  }
  read.layout = LayoutOf(*header);
  read.header = std::move(header.value());
  return read;
}

}  // namespace velmor
