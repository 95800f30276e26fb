#include "write/listed_entry.h"

#include <cstring>

#include "core/byte_order.h"
#include "core/entry_row.h"
#include "core/lzh_layout.h"
#include "core/lzh_header_reader.h"
#include "write/lzh_header_image.h"
#include "write/zip_entry_records.h"

namespace velmor {

namespace {

EntryError Changed(std::int64_t position) { return {EntryWriteError::ChangedSinceListing, position, std::nullopt}; }

// The scanner's name: the stored bytes up to the first zero byte.
std::string NameUpToZero(std::span<const std::uint8_t> bytes) {
  std::string name(bytes.begin(), bytes.end());
  name.resize(std::strlen(name.c_str()));
  return name;
}

std::optional<EntryError> CheckZip(ArchiveFile& file, const ListedEntry& entry,
                                   const std::array<std::uint8_t, kZipCentralHeaderSize>& central) {
  const std::uint16_t nameLength = le::Get16<kCentralNameLengthOffset>(central);
  std::vector<std::uint8_t> name(nameLength);
  if (const FileStatus read = file.ReadAt(entry.headerPos + static_cast<std::int64_t>(central.size()), name); !read) {
    // As the rewrite would find it: a name running past the end of the file.
    if (read.error().op == FileOp::Read && read.error().cameShort()) {
      return EntryError{EntryWriteError::HeaderPastEndOfFile, entry.headerPos, std::nullopt};
    }
    return EntryError{EntryWriteError::IoFailed, entry.headerPos, read.error()};
  }
  if (NameUpToZero(name) != entry.fileName ||
      le::Get32<kCentralCompressedSizeOffset>(central) != entry.compressedSize ||
      le::Get32<kCentralUncompressedSizeOffset>(central) != entry.uncompressedSize) {
    return Changed(entry.headerPos);
  }
  return std::nullopt;
}

std::optional<EntryError> CheckLzh(ArchiveFile& file, const ListedEntry& entry, const CodePage& codePage) {
  auto read = ReadLzhHeader(file, entry.headerPos, codePage);
  if (!read) {
    // Not even a header where one was listed.
    if (read.error().kind == EntryWriteError::NoHeaderAtPosition) return Changed(entry.headerPos);
    return read.error();
  }
  const LzhHeader* header = &read->header;
  if (header->fileName != entry.fileName || header->compressedSize != entry.compressedSize ||
      header->uncompressedSize != entry.uncompressedSize) {
    return Changed(entry.headerPos);
  }
  return std::nullopt;
}

}  // namespace

ListedEntry ListedEntryOf(const TZipHeader& entry) {
  ListedEntry listed{entry.HeaderPos, entry.FileName, 0, 0};
  if (FormatOf(entry) == EntryFormat::Lzh) {
    listed.compressedSize = le::Get32<kLzhCompressedSizeOffset>(entry.LzhHeader);
    listed.uncompressedSize = le::Get32<kLzhUncompressedSizeOffset>(entry.LzhHeader);
  } else {
    listed.compressedSize = le::Get32<kCentralCompressedSizeOffset>(entry.CentralHeader);
    listed.uncompressedSize = le::Get32<kCentralUncompressedSizeOffset>(entry.CentralHeader);
  }
  return listed;
}

std::optional<EntryError> CheckListedEntry(ArchiveFile& file, const ListedEntry& entry, const CodePage& codePage) {
  auto central = ReadCentralRecordAt(file, entry.headerPos);
  if (!central) {
    if (central.error().kind == EntryWriteError::NoHeaderAtPosition) return Changed(entry.headerPos);
    return central.error();
  }
  if (central->has_value()) return CheckZip(file, entry, **central);
  return CheckLzh(file, entry, codePage);
}

}  // namespace velmor
