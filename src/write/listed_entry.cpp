/*
 * Keeps the name and sizes a listing showed and later compares them with the header now in the
 * archive. Both checks return nothing on a match, ChangedSinceListing on a difference, and
 * otherwise the failure that kept the header from being read. The ZIP check reads the name and
 * extra field itself, while the LZH check judges a header its caller has already read.
 */
#include "write/listed_entry.h"

#include <algorithm>
#include <string_view>

#include "core/byte_order.h"
#include "core/entry_row.h"
#include "core/lzh_header_reader.h"
#include "core/lzh_layout.h"
#include "core/zip64_fields.h"
#include "write/lzh_header_image.h"
#include "write/zip_entry_records.h"

namespace velmor {

namespace {

EntryFailure Changed(std::int64_t position) { return {EntryWriteError::ChangedSinceListing, position, std::nullopt}; }

}  // namespace

ListedEntry ListedEntryOf(const TZipHeader& entry) {
  ListedEntry listed;
  AssignListedEntry(listed, entry);
  return listed;
}

void AssignListedEntry(ListedEntry& into, const TZipHeader& entry) {
  into.headerPos = entry.HeaderPos;
  into.fileName.assign(entry.FileName);
  if (FormatOf(entry) == EntryFormat::Lzh) {
    // LZH sizes come from the raw header bytes as 32-bit little-endian values and are widened to
    // the 64-bit fields the checks compare.
    into.compressedSize = le::Get32<kLzhCompressedSizeOffset>(entry.LzhHeader);
    into.uncompressedSize = le::Get32<kLzhUncompressedSizeOffset>(entry.LzhHeader);
  } else {
    into.compressedSize = entry.Compressed;
    into.uncompressedSize = entry.Uncompressed;
  }
}

std::optional<EntryFailure> CheckListedZipEntry(ArchiveFile& file, const ListedEntry& entry, CentralRecordBytes central,
                                                std::vector<std::uint8_t>& name) {
  const std::size_t nameLength = le::Load16(central.data() + kCentralNameLengthOffset);
  // One buffer takes the name and the extra field behind it: lengths of 9 and 28 give 37 bytes,
  // the name in the first 9. Both lengths are 16-bit, so even a damaged record asks for no more
  // than 131070 bytes.
  name.resize(nameLength + le::Load16(central.data() + kCentralExtraLengthOffset));
  if (const FileStatus read = file.ReadAt(entry.headerPos + static_cast<std::int64_t>(central.size()), name); !read) {
    // As the rewrite would find it: a name running past the end of the file.
    if (read.error().op == FileOp::Read && read.error().CameShort()) {
      return EntryFailure{EntryWriteError::HeaderPastEndOfFile, entry.headerPos, std::nullopt};
    }
    return EntryFailure{EntryWriteError::IoFailed, entry.headerPos, read.error()};
  }
  // The scanner's name: the stored bytes up to the first zero byte.
  const auto nameEnd = name.begin() + static_cast<std::ptrdiff_t>(nameLength);
  // The search stops at nameEnd, so a zero byte in the extra field cannot count as the name's end.
  // Without a zero byte, the whole stored name is compared.
  const auto zero = std::find(name.begin(), nameEnd, std::uint8_t{0});
  const std::string_view stored(reinterpret_cast<const char*>(name.data()),
                                static_cast<std::size_t>(zero - name.begin()));
  if (stored != entry.fileName) return Changed(entry.headerPos);
  // The extra field is needed along with the fixed part, because a size too large for its 32-bit
  // field is stored there.
  const auto values = CentralRecordValues(central, std::span(name).subspan(nameLength));
  // Listed entries hold their ZIP64 values: one that lost them changed.
  if (!values || values->compressedSize != entry.compressedSize || values->uncompressedSize != entry.uncompressedSize) {
    return Changed(entry.headerPos);
  }
  return std::nullopt;
}

std::optional<EntryFailure> CheckListedLzhHeader(const Result<LzhHeaderRead, EntryFailure>& read,
                                                 const ListedEntry& entry) {
  if (!read) {
    // Not even a header where one was listed.
    if (read.error().kind == EntryWriteError::NoHeaderAtPosition) return Changed(entry.headerPos);
    // Other failures, such as a checksum mismatch or a failed read, keep their own kind, so the
    // caller can tell them from a changed entry.
    return read.error();
  }
  const LzhHeader* header = &read->header;
  // Only the name and sizes count: an entry whose time alone changed since the listing still
  // matches. The name must have been decoded in the listing's code page, or an unchanged header
  // could look changed.
  if (header->fileName != entry.fileName || header->compressedSize != entry.compressedSize ||
      header->uncompressedSize != entry.uncompressedSize) {
    return Changed(entry.headerPos);
  }
  return std::nullopt;
}

}  // namespace velmor
