/*
 * Walks the local headers in front of a found archive, each entry's sizes giving the place of the
 * next header, until one entry's data covers the found directory and end record. A plain signature
 * search picks the starting header and takes over again where an entry's size is unknown. A header
 * that cannot be read or decoded ends the walk with false. Both searches share one buffer, and
 * file access goes through the caller's reader.
 */
#include "core/zip_enclosing_entry.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/byte_order.h"
#include "core/zip64_fields.h"
#include "core/zip_header.h"

namespace velmor {

namespace {

constexpr std::size_t kSearchPiece = std::size_t{64} << 10;
constexpr std::size_t kSignatureLength = 4;
constexpr std::size_t kLocalMethodOffset = 8;
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;
constexpr std::uint16_t kStored = 0;
// A data descriptor after an entry's data: CRC and two sizes of 4 or 8 bytes, with or without
// its own signature.
constexpr std::array<std::int64_t, 4> kDescriptorLengths{12, 16, 20, 24};

enum class Found { None, Local, Central };

// `at` has a meaning only when `kind` is not None.
struct Signature {
  Found kind = Found::None;
  std::int64_t at = 0;
};

// The first local-header or central-record signature starting in [from, to), read in pieces
// into `piece`.
Signature FindSignature(const ZipByteReader& read, std::int64_t from, std::int64_t to,
                        std::vector<std::uint8_t>& piece) {
  piece.resize(kSearchPiece);
  for (std::int64_t at = from; at < to;) {
    // Up to three bytes past `to` are asked for, so that a signature starting at `to` - 1 is read
    // whole.
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kSearchPiece), to - at + kSignatureLength - 1));
    const std::size_t got = read(at, std::span(piece.data(), want));
    // Too short for a signature; going on also needs at least four bytes, or the step below would
    // not move forward.
    if (got < kSignatureLength) return {};
    for (std::size_t i = 0; i + kSignatureLength <= got && at + static_cast<std::int64_t>(i) < to; ++i) {
      if (piece[i] != 'P' || piece[i + 1] != 'K') continue;
      if (piece[i + 2] == 3 && piece[i + 3] == 4) return {Found::Local, at + static_cast<std::int64_t>(i)};
      if (piece[i + 2] == 1 && piece[i + 3] == 2) return {Found::Central, at + static_cast<std::int64_t>(i)};
    }
    if (got < want) return {};
    // Pieces overlap by three bytes: after a full piece at 0 the next starts at 65533, so a
    // signature at 65534 is not split.
    at += static_cast<std::int64_t>(got - (kSignatureLength - 1));
  }
  return {};
}

bool HasLocalSignature(const ZipByteReader& read, std::int64_t at) {
  std::array<std::uint8_t, kSignatureLength> bytes{};
  return read(at, bytes) == bytes.size() &&
         std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), bytes.begin());
}

// Two bytes are enough here, as a local header, a central record or a signed descriptor may follow
// an entry.
bool HasPk(const ZipByteReader& read, std::int64_t at) {
  std::array<std::uint8_t, 2> bytes{};
  return read(at, bytes) == bytes.size() && bytes[0] == 'P' && bytes[1] == 'K';
}

}  // namespace

bool LiesInsideEntryInFront(std::int64_t fileSize, std::int64_t archiveStart, std::int64_t coveredFrom,
                            std::int64_t coveredTo, const ZipByteReader& read) {
  if (archiveStart <= 0) return false;
  std::vector<std::uint8_t> piece;
  const Signature first = FindSignature(read, 0, archiveStart, piece);
  if (first.kind != Found::Local) return false;
  std::vector<std::uint8_t> extra;
  // Each round moves on by at least the 30 header bytes, so the walk ends.
  for (std::int64_t position = first.at; position < archiveStart;) {
    std::array<std::uint8_t, kZipLocalHeaderSize> header{};
    if (read(position, header) != header.size() ||
        !std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), header.begin())) {
      return false;
    }
    const std::size_t nameLength = le::Load16(header.data() + kLocalNameLengthOffset);
    const std::size_t extraLength = le::Load16(header.data() + kLocalExtraLengthOffset);
    const std::int64_t dataStart = position + static_cast<std::int64_t>(kZipLocalHeaderSize + nameLength + extraLength);
    // Also keeps `fileSize - dataStart` from going negative, which the unsigned comparison below
    // would take for a huge size.
    if (dataStart > fileSize) return false;
    std::span<const std::uint8_t> extraField;
    if (LocalHeaderNeedsZip64(header)) {
      extra.resize(extraLength);
      if (read(dataStart - static_cast<std::int64_t>(extraLength), extra) != extraLength) return false;
      extraField = extra;
    }
    const auto values = LocalHeaderValues(header, extraField);
    if (!values) return false;
    const std::uint16_t flags = le::Load16(header.data() + kLocalFlagsOffset);
    if ((flags & kDataDescriptorFlag) != 0 && values->compressedSize == 0) {
      // Its data's end is unknown: what follows is the next ZIP signature, unless the found
      // archive comes first, and then a stored entry may well be that archive.
      const Signature next = FindSignature(read, dataStart, archiveStart, piece);
      // Only a stored entry holds the found archive's bytes as they are.
      if (next.kind == Found::None) return le::Load16(header.data() + kLocalMethodOffset) == kStored;
      if (next.kind == Found::Central) return false;  // a directory ends the archive in front
      position = next.at;
      continue;
    }
    // Compared as unsigned before the cast, so `dataEnd` can neither overflow nor pass the file's
    // end.
    if (values->compressedSize > static_cast<std::uint64_t>(fileSize - dataStart)) return false;
    const std::int64_t dataEnd = dataStart + static_cast<std::int64_t>(values->compressedSize);
    // With data from 1058 and a size of 3942, `dataEnd` is 5000: a directory and end record at
    // 4000 to 4500 are covered.
    if (dataStart <= coveredFrom && coveredTo <= dataEnd) {
      // Only when the entry's end checks out: the file's end or the next record there.
      return dataEnd == fileSize || HasPk(read, dataEnd);
    }
    position = dataEnd;
    // The descriptor's length is not recorded, so each possible one is tried for a local header
    // behind it: with a signature and 4-byte sizes, data ending at 5000 puts the next header at
    // 5016.
    if ((flags & kDataDescriptorFlag) != 0 && !HasLocalSignature(read, position)) {
      const auto after = std::find_if(kDescriptorLengths.begin(), kDescriptorLengths.end(),
                                      [&](std::int64_t length) { return HasLocalSignature(read, dataEnd + length); });
      if (after == kDescriptorLengths.end()) return false;
      position = dataEnd + *after;
    }
  }
  return false;
}

}  // namespace velmor
