#include "write/lzh_time_writer.h"

#include <algorithm>
#include <optional>

#include "core/byte_order.h"
#include "core/lzh_checksum.h"
#include "core/time_stamps.h"
#include "write/extended_time_fields.h"
#include "write/present_time.h"

namespace velmor {

namespace {

constexpr std::size_t kFileTimeSize = 8;
constexpr std::size_t kWindowsTimeCount = 3;  // creation, last write, last access

bool HasExtendedHeader(const LzhHeaderLayout& layout, std::uint8_t type) {
  return std::any_of(layout.extended.begin(), layout.extended.end(),
                     [type](const LzhChainLink& ext) { return ext.type == type; });
}

// The Unix area of a level-0 header, when it is to be written.
std::optional<TimeField> Level0UnixArea(std::span<const std::uint8_t> header, const LzhHeaderLayout& layout,
                                        const WriteOptions& options) {
  if (layout.level != 0 || options.dosOnly) return std::nullopt;
  return FindLzhLevel0UnixArea(header.first(layout.baseSize));
}

// Whether writing the entry needs a 32-bit Unix field.
bool NeedsUnixField(std::span<const std::uint8_t> header, const LzhHeaderLayout& layout, const WriteOptions& options) {
  return layout.level == 2 || HasExtendedHeader(layout, kLzhExtendedUnixTime) ||
         Level0UnixArea(header, layout, options).has_value();
}

// Extended headers with times that are not written (their creation and access times), unless
// only the header fields are to be written.
std::vector<LeftAloneTimeField> LeftAloneExtendedHeaders(const LzhHeaderLayout& layout, const WriteOptions& options) {
  std::vector<LeftAloneTimeField> leftAlone;
  if (options.dosOnly) return leftAlone;
  for (const auto& ext : layout.extended) {
    const std::size_t dataSize = ext.size - kLzhExtendedDataOffset - kLzhNextSizeWidth;
    if (auto kind = LzhUnwrittenTimeKind(ext.type, dataSize)) {
      leftAlone.push_back({*kind, std::nullopt, LeftAloneReason::KindNotWritten});
    }
  }
  return leftAlone;
}

}  // namespace

void StampLzhHeader(std::vector<std::uint8_t>& header, const LzhHeaderLayout& layout, const PickedTime& picked,
                    const WriteOptions& options) {
  std::uint8_t* const h = header.data();
  if (layout.level == 2) {
    le::Store32(h + kLzhTimeOffset, picked.Unix32());
  } else {
    le::Store32(h + kLzhTimeOffset, picked.dos);
  }
  if (auto area = Level0UnixArea(header, layout, options)) {
    StoreTimeFields(header, {*area}, picked.Unix32(), picked.fileTime);
  }
  for (const auto& ext : layout.extended) {
    std::uint8_t* const data = h + ext.offset + kLzhExtendedDataOffset;
    if (ext.type == kLzhExtendedWindowsTime) {
      for (std::size_t i = 0; i < kWindowsTimeCount; ++i) le::Store64(data + i * kFileTimeSize, picked.fileTime);
    } else if (ext.type == kLzhExtendedUnixTime) {
      le::Store32(data, picked.Unix32());
    }
  }
  // The checksum covers the base header only, so the CRC stored below leaves it valid.
  if (layout.level != 2) header[kLzhChecksumOffset] = *LzhHeaderChecksum(header);
  if (layout.level == 0) return;
  const std::uint16_t crc = LzhHeaderCrc(header, layout.extended);
  for (const auto& ext : layout.extended) {
    if (ext.type == kLzhExtendedCrc) le::Store16(h + ext.offset + kLzhExtendedDataOffset, crc);
  }
}

PlanResult PlanLzhEntryTime(ArchiveFile& file, std::int64_t headerPos, const PickedTime& picked,
                            const WriteOptions& options) {
  auto read = ReadLzhHeader(file, headerPos);
  if (!read) return Failure{read.error()};
  return PlanLzhEntryTime(headerPos, std::move(read.value()), picked, options);
}

PlanResult PlanLzhEntryTime(std::int64_t headerPos, LzhHeaderRead read, const PickedTime& picked,
                            const WriteOptions& options) {
  const LzhHeaderLayout& layout = read.layout;
  if (options.clamp) {
    const auto present = LzhEntryPresentTime(read, picked.dosZone, !options.dosOnly);
    if (present && *present <= PickedInstant(picked)) {
      EntryRewrite kept;
      kept.headerPos = headerPos;
      kept.format = EntryFormat::Lzh;
      kept.lzhLevel = layout.level;
      kept.kept = true;
      // What a listing shows: level 2 its Unix time, levels 0 and 1 their DOS time.
      const std::uint32_t stored = le::Read32(read.bytes, kLzhTimeOffset).value_or(0);
      if (layout.level == 2) {
        kept.storedTime = UTCToLocal(UnixSecondsToDateTime(stored));
      } else {
        const auto shown = DosDateTimeToDateTime(stored);
        kept.storedTime = shown ? *shown : 0;
      }
      return kept;
    }
  }
  // Cutting the time to 32 bits would store a time in 1970: such an entry is left alone.
  if (NeedsUnixField(read.bytes, layout, options) && !picked.FitsUnixField()) {
    return FailEntry(EntryWriteError::UnixTimeOverflow, headerPos);
  }

  EntryRewrite rewrite;
  rewrite.headerPos = headerPos;
  rewrite.format = EntryFormat::Lzh;
  rewrite.lzhLevel = layout.level;
  BytePatch patch;
  patch.position = headerPos;
  patch.original = read.bytes;
  StampLzhHeader(read.bytes, layout, picked, options);
  patch.replacement = read.bytes;
  // Level 2 shows the Unix time now at 15, levels 0 and 1 their DOS time.
  rewrite.storedTime = layout.level == 2 ? picked.unixShown : picked.dosShown;
  rewrite.patches.push_back(std::move(patch));
  rewrite.leftAlone = LeftAloneExtendedHeaders(layout, options);
  return rewrite;
}

}  // namespace velmor
