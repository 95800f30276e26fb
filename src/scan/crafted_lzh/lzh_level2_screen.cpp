#include "scan/crafted_lzh/lzh_level2_screen.h"

#include <array>

#include "core/lzh_layout.h"
#include "core/lzh_size_rules.h"
#include "scan/crafted_lzh/crc16_shift.h"

namespace velmor {

namespace {

using NameState = LzhLevel2Chains::NameState;
using Segment = LzhLevel2Chains::Segment;

LzhHeaderFailure Failed(LzhHeaderError error, std::int64_t at, std::int64_t origin) {
  return {error, static_cast<std::size_t>(at - origin)};
}

}  // namespace

std::optional<LzhHeaderFailure> LzhLevel2Screen::FirstFailure(LzhHeaderSource& source, std::int64_t origin,
                                                              std::size_t total) {
  const std::int64_t limit = origin + static_cast<std::int64_t>(total);  // the header's end: no chain goes past it
  bytes_.Begin(source, origin);
  bytes_.Need(limit);

  // The chain from the first extended header, a segment per block: a header spans at most
  // 65537 bytes (T + 2 from OS-9/68k LHa), which makes two at most.
  std::array<Segment, 2> segments;
  std::size_t count = 0;
  std::int64_t at = origin + static_cast<std::int64_t>(kLzhLevel2BaseSize);
  for (;;) {
    const Segment segment = chains_.From(bytes_, at);
    if (segment.root > limit) {
      return Failed(LzhHeaderError::ChainOutsideHeader, chains_.LastAtOrBefore(at, limit), origin);
    }
    if (segment.rootKind != LzhLevel2Chains::Kind::End && segment.rootEnd > limit) {
      return Failed(LzhHeaderError::ChainOutsideHeader, segment.root, origin);
    }
    if (segment.rootKind == LzhLevel2Chains::Kind::TooShort) {
      return Failed(LzhHeaderError::ExtendedHeaderTooShort, segment.root, origin);
    }
    segments[count++] = segment;
    if (segment.rootKind == LzhLevel2Chains::Kind::End) break;
    // The chain goes on in the next block, where it ends, fails or runs past the limit: a
    // chain that left that block too would have gone more than 65535 bytes.
    at = segment.rootEnd;
  }
  const std::int64_t end = segments[count - 1].root;

  // The value of LzhHeaderCrc, from registers: the CRC over the whole header (the bytes after
  // the chain too), the CRC fields of 0x00 headers counted as zero, against the last such
  // field; none, no CRC to check.
  std::uint16_t fields = 0;
  std::int64_t fieldsAt = origin;
  std::optional<std::uint16_t> stored;
  NameState name = NameState::None;
  NameState directory = NameState::None;
  for (std::size_t i = 0; i < count; ++i) {
    const Segment& s = segments[i];
    fields = static_cast<std::uint16_t>(CRC16AfterZeros(fields, static_cast<std::uint64_t>(s.rootEnd - fieldsAt)) ^
                                        s.crcFields);
    fieldsAt = s.rootEnd;
    if (s.lastCrcHeader >= 0)
      stored = bytes_.Load16(s.lastCrcHeader + static_cast<std::int64_t>(kLzhExtendedDataOffset));
    if (s.name != NameState::None) name = s.name;
    if (s.directory != NameState::None) directory = s.directory;
  }
  if (stored) {
    fields = CRC16AfterZeros(fields, static_cast<std::uint64_t>(limit - end));
    if (!LzhLevel2CrcHolds(stored, static_cast<std::uint16_t>(bytes_.Crc(origin, limit) ^ fields))) {
      return Failed(LzhHeaderError::CrcMismatch, origin + static_cast<std::int64_t>(kLzhLevel2BaseSize), origin);
    }
  }
  if (name != NameState::Named && directory != NameState::Named) {
    return Failed(LzhHeaderError::EmptyName, origin + static_cast<std::int64_t>(kLzhLevel2BaseSize), origin);
  }
  return std::nullopt;
}

}  // namespace velmor
