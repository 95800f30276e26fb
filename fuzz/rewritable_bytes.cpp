#include "rewritable_bytes.h"

#include <algorithm>
#include <cstdint>

namespace velmor::fuzz {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian reads that count bytes past the end of the file as zero, as the readers do.
std::uint32_t At(Bytes bytes, std::int64_t at) {
  return at >= 0 && at < static_cast<std::int64_t>(bytes.size()) ? bytes[static_cast<std::size_t>(at)] : 0;
}
std::uint32_t At16(Bytes bytes, std::int64_t at) { return At(bytes, at) | At(bytes, at + 1) << 8; }
std::uint32_t At32(Bytes bytes, std::int64_t at) { return At16(bytes, at) | At16(bytes, at + 2) << 16; }

bool IsCentralRecord(Bytes bytes, std::int64_t at) {
  return At(bytes, at) == 'P' && At(bytes, at + 1) == 'K' && At(bytes, at + 2) == 1 && At(bytes, at + 3) == 2 &&
         at + 4 <= static_cast<std::int64_t>(bytes.size());
}

// ZIP layout.
constexpr std::int64_t kCentralSize = 46, kCentralTime = 12, kCentralNameLength = 28, kCentralExtraLength = 30,
                       kCentralCommentLength = 32, kCentralLocalOffset = 42;
constexpr std::int64_t kLocalSize = 30, kLocalTime = 10, kLocalNameLength = 26, kLocalExtraLength = 28;
constexpr std::uint32_t kTimeRecordIds[] = {0x5455, 0x000A, 0x5855, 0x000D};
constexpr std::int64_t kExtraRecordHead = 4;

// LZH layout.
constexpr std::int64_t kLzhChecksum = 1, kLzhTime = 15, kLzhLevel = 20, kLzhNameLength = 21, kLzhName = 22,
                       kLzhLevel2FirstNext = 24, kLzhLevel2Base = 26, kLzhDataCrcSize = 2;
constexpr std::int64_t kUnixAreaTime = 2;  // "U", a version byte, then the time
constexpr std::int64_t kUnixAreaSize = 12;
constexpr std::int64_t kExtendedMinimum = 3;
constexpr std::int64_t kNoLimit = INT64_MAX / 2;  // a level-1 chain ends where the file does

class Marker {
 public:
  explicit Marker(Bytes bytes) : marks_(bytes.size(), false) {}
  void Mark(std::int64_t from, std::int64_t end) {
    from = std::max<std::int64_t>(from, 0);
    end = std::min<std::int64_t>(end, static_cast<std::int64_t>(marks_.size()));
    for (std::int64_t i = from; i < end; ++i) marks_[static_cast<std::size_t>(i)] = true;
  }
  std::vector<bool> Take() { return std::move(marks_); }

 private:
  std::vector<bool> marks_;
};

void MarkExtraTimeRecords(Bytes bytes, std::int64_t from, std::int64_t length, Marker& marker) {
  const std::int64_t end = from + length;
  for (std::int64_t at = from; at + kExtraRecordHead <= end;) {
    const std::uint32_t id = At16(bytes, at);
    const std::int64_t size = At16(bytes, at + 2);
    if (at + kExtraRecordHead + size > end) break;
    if (std::find(std::begin(kTimeRecordIds), std::end(kTimeRecordIds), id) != std::end(kTimeRecordIds)) {
      marker.Mark(at + kExtraRecordHead, at + kExtraRecordHead + size);
    }
    at += kExtraRecordHead + size;
  }
}

struct ZipLayout {
  std::int64_t central, centralEnd, centralExtra, centralExtraLength;
  std::int64_t local, localEnd, localExtra, localExtraLength;
};

ZipLayout ZipLayoutAt(Bytes bytes, std::int64_t pos) {
  ZipLayout z{};
  z.central = pos;
  const std::int64_t name = At16(bytes, pos + kCentralNameLength);
  z.centralExtra = pos + kCentralSize + name;
  z.centralExtraLength = At16(bytes, pos + kCentralExtraLength);
  z.centralEnd = z.centralExtra + z.centralExtraLength + At16(bytes, pos + kCentralCommentLength);
  z.local = At32(bytes, pos + kCentralLocalOffset);
  z.localExtra = z.local + kLocalSize + At16(bytes, z.local + kLocalNameLength);
  z.localExtraLength = At16(bytes, z.local + kLocalExtraLength);
  z.localEnd = z.localExtra + z.localExtraLength;
  return z;
}

// Walks an extended-header chain from `at` with first size `size`, inside `limit`, and calls
// `visit(typeOffset, size)` for each header.
template <typename Visit>
std::int64_t WalkChain(Bytes bytes, std::int64_t at, std::int64_t size, std::int64_t limit, Visit visit) {
  while (size >= kExtendedMinimum && at + size <= limit) {
    visit(at, size);
    at += size;
    size = At16(bytes, at - 2);
  }
  return at;
}

struct LzhLayout {
  int level = -1;
  std::int64_t baseEnd = 0;    // after the base header (level 0, 1) or T (level 2)
  std::int64_t chainAt = 0;    // first extended header
  std::int64_t chainSize = 0;  // its size
  std::int64_t limit = 0;      // where the chain must end
};

LzhLayout LzhLayoutAt(Bytes bytes, std::int64_t pos) {
  LzhLayout l;
  l.level = static_cast<int>(At(bytes, pos + kLzhLevel));
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (l.level == 2) {
    l.baseEnd = pos + At16(bytes, pos);
    l.chainAt = pos + kLzhLevel2Base;
    l.chainSize = At16(bytes, pos + kLzhLevel2FirstNext);
    l.limit = std::min(l.baseEnd, size);
  } else {
    l.baseEnd = pos + At(bytes, pos) + 2;
    l.chainAt = l.baseEnd;
    l.chainSize = l.level == 1 ? At16(bytes, l.baseEnd - 2) : 0;
    l.limit = size;
  }
  return l;
}

}  // namespace

std::vector<ByteRange> EntryFootprint(Bytes bytes, std::int64_t pos) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  auto clip = [size](std::int64_t a, std::int64_t b) { return ByteRange{std::min(a, size), std::min(b, size)}; };
  if (IsCentralRecord(bytes, pos)) {
    const ZipLayout z = ZipLayoutAt(bytes, pos);
    return {clip(z.central, std::max(z.centralEnd, pos + kCentralSize)),
            clip(z.local, std::max(z.localEnd, z.local + kLocalSize))};
  }
  const LzhLayout l = LzhLayoutAt(bytes, pos);
  if (l.level == 1) {
    // As the scanner reads it: past the end of the file every byte is zero.
    const std::int64_t end = WalkChain(bytes, l.chainAt, l.chainSize, kNoLimit, [](std::int64_t, std::int64_t) {});
    return {clip(pos, std::max(end, pos + kLzhLevel2Base))};
  }
  return {clip(pos, std::max(l.baseEnd, pos + kLzhLevel2Base))};
}

bool HeaderRunsPastEnd(Bytes bytes, std::int64_t pos) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (IsCentralRecord(bytes, pos)) {
    const ZipLayout z = ZipLayoutAt(bytes, pos);
    return z.centralExtra + z.centralExtraLength > size || z.localEnd > size;
  }
  const LzhLayout l = LzhLayoutAt(bytes, pos);
  if (l.baseEnd > static_cast<std::int64_t>(bytes.size())) return true;
  if (l.level != 1) return false;
  // Past the end every byte reads as zero, so the chain ends there at the latest.
  const std::int64_t end = WalkChain(bytes, l.chainAt, l.chainSize, kNoLimit, [](std::int64_t, std::int64_t) {});
  return end > static_cast<std::int64_t>(bytes.size());
}

std::vector<bool> RewritableBytes(Bytes bytes, std::int64_t pos, bool dosOnly) {
  Marker marker(bytes);
  if (IsCentralRecord(bytes, pos)) {
    const ZipLayout z = ZipLayoutAt(bytes, pos);
    marker.Mark(pos + kCentralTime, pos + kCentralTime + 4);
    marker.Mark(z.local + kLocalTime, z.local + kLocalTime + 4);
    if (!dosOnly) {
      MarkExtraTimeRecords(bytes, z.centralExtra, z.centralExtraLength, marker);
      MarkExtraTimeRecords(bytes, z.localExtra, z.localExtraLength, marker);
    }
    return marker.Take();
  }
  const LzhLayout l = LzhLayoutAt(bytes, pos);
  if (l.level < 0 || l.level > 2) return marker.Take();
  marker.Mark(pos + kLzhTime, pos + kLzhTime + 4);
  if (l.level != 2) marker.Mark(pos + kLzhChecksum, pos + kLzhChecksum + 1);
  if (l.level == 0 && !dosOnly) {
    const std::int64_t area = pos + kLzhName + At(bytes, pos + kLzhNameLength) + kLzhDataCrcSize;
    if (area + kUnixAreaSize <= l.baseEnd) marker.Mark(area + kUnixAreaTime, area + kUnixAreaTime + 4);
  }
  WalkChain(bytes, l.chainAt, l.chainSize, l.limit, [&](std::int64_t at, std::int64_t size) {
    const std::int64_t dataEnd = at + size - 2;
    switch (At(bytes, at)) {
      case 0x00:
        marker.Mark(at + 1, std::min(at + 3, dataEnd));
        break;
      case 0x41:
        marker.Mark(at + 1, std::min(at + 25, dataEnd));
        break;
      case 0x54:
        marker.Mark(at + 1, std::min(at + 5, dataEnd));
        break;
      default:
        break;
    }
  });
  return marker.Take();
}

}  // namespace velmor::fuzz
