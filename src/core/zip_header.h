#pragma once
// The entry record that the scanner hands out once per entry: byte images of the headers
// exactly as stored, the header's file offset, the name's raw bytes and, for LZH level 2,
// the exact time. Nothing in it is ever written back to an archive: the writer re-reads
// the file at HeaderPos.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/byte_order.h"

namespace velmor {

inline constexpr std::size_t kZipLocalHeaderSize = 30;
inline constexpr std::size_t kZipCentralHeaderSize = 46;
inline constexpr std::size_t kLzhHeaderImageSize = 26;

// ZIP local file header offsets.
inline constexpr std::size_t kLocalFlagsOffset = 6;
inline constexpr std::size_t kLocalDosTimeOffset = 10;
inline constexpr std::size_t kLocalCompressedSizeOffset = 18;
inline constexpr std::size_t kLocalNameLengthOffset = 26;
inline constexpr std::size_t kLocalExtraLengthOffset = 28;

// ZIP central directory record offsets.
inline constexpr std::size_t kCentralFlagsOffset = 8;
inline constexpr std::size_t kCentralDosTimeOffset = 12;
inline constexpr std::size_t kCentralCompressedSizeOffset = 20;
inline constexpr std::size_t kCentralUncompressedSizeOffset = 24;
inline constexpr std::size_t kCentralNameLengthOffset = 28;
inline constexpr std::size_t kCentralExtraLengthOffset = 30;
inline constexpr std::size_t kCentralCommentLengthOffset = 32;
inline constexpr std::size_t kCentralLocalOffsetOffset = 42;

inline constexpr std::array<std::uint8_t, 4> kLocalHeaderSignature{0x50, 0x4B, 0x03, 0x04};
inline constexpr std::array<std::uint8_t, 4> kCentralHeaderSignature{0x50, 0x4B, 0x01, 0x02};
// A data descriptor (general-purpose flag bit 3) follows an entry's data: an optional
// signature, the CRC-32 and both sizes, 4 bytes each, or 8 each in a ZIP64 entry.
inline constexpr std::uint16_t kZipFlagDataDescriptor = 0x0008;
inline constexpr std::array<std::uint8_t, 4> kDataDescriptorSignature{0x50, 0x4B, 0x07, 0x08};

struct TZipHeader {
  std::array<std::uint8_t, kZipLocalHeaderSize> LocalHeader{};
  std::array<std::uint8_t, kZipCentralHeaderSize> CentralHeader{};
  std::int64_t HeaderPos = 0;
  std::string FileName;  // the archive's bytes, not text
  double DateTime = 0;   // local TDateTime when the header holds an exact time, else 0
  std::array<std::uint8_t, kLzhHeaderImageSize> LzhHeader{};
  // The entry's real sizes and, for ZIP, its local header's file offset. The images hold all
  // ones in a 32-bit field whose value sits in the ZIP64 extra field, and their offset does not
  // count a prefix that the archive's offsets leave out.
  std::uint64_t Uncompressed = 0;
  std::uint64_t Compressed = 0;
  std::int64_t LocalPos = 0;

  // A copy of a blank record: the name keeps its buffer, so clearing before every step of a
  // scan costs no allocation.
  void Clear() {
    static const TZipHeader kBlank;
    *this = kBlank;
  }

  // The two slots every entry fills, ZIP or LZH: what the list shows.
  std::uint32_t DosDateTime() const { return le::Get32<kCentralDosTimeOffset>(CentralHeader); }
  void SetDosDateTime(std::uint32_t v) { le::Put32<kCentralDosTimeOffset>(CentralHeader, v); }
  std::uint64_t UncompressedSize() const { return Uncompressed; }
  // Also into the central image's slot, where an LZH entry keeps it as a ZIP record would.
  void SetUncompressedSize(std::uint64_t v) {
    Uncompressed = v;
    le::Put32<kCentralUncompressedSizeOffset>(CentralHeader,
                                              static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFF)));
  }

  // ZIP fields the scanner and writer read.
  std::uint16_t CentralFlags() const { return le::Get16<kCentralFlagsOffset>(CentralHeader); }
  std::uint16_t CentralNameLength() const { return le::Get16<kCentralNameLengthOffset>(CentralHeader); }
  std::uint16_t CentralExtraLength() const { return le::Get16<kCentralExtraLengthOffset>(CentralHeader); }
  std::uint16_t CentralCommentLength() const { return le::Get16<kCentralCommentLengthOffset>(CentralHeader); }
  // As stored: see LocalPos for where the local header lies.
  std::uint32_t LocalHeaderOffset() const { return le::Get32<kCentralLocalOffsetOffset>(CentralHeader); }
  std::uint32_t LocalDosDateTime() const { return le::Get32<kLocalDosTimeOffset>(LocalHeader); }
  std::uint32_t LocalCompressedSize() const { return le::Get32<kLocalCompressedSizeOffset>(LocalHeader); }
  std::uint16_t LocalNameLength() const { return le::Get16<kLocalNameLengthOffset>(LocalHeader); }
  std::uint16_t LocalExtraLength() const { return le::Get16<kLocalExtraLengthOffset>(LocalHeader); }

  // LZH level byte of the 26-byte image.
  std::uint8_t LzhLevel() const { return LzhHeader[20]; }
};

}  // namespace velmor
