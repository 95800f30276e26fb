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
constexpr std::int64_t kExtraRecordHead = 4;
// Extra-field ids that hold times the writer does not write: OpenVMS (PKWARE, Info-ZIP "IM"),
// Macintosh (Info-ZIP old and "M3", SmartZIP).
constexpr std::uint32_t kUnwrittenTimeIds[] = {0x000C, 0x4D49, 0x07C8, 0x334D, 0x4D63};

// LZH layout.
constexpr std::int64_t kLzhChecksum = 1, kLzhTime = 15, kLzhLevel = 20, kLzhNameLength = 21, kLzhName = 22,
                       kLzhLevel2FirstNext = 24, kLzhLevel2Base = 26, kLzhDataCrcSize = 2;
constexpr std::int64_t kUnixAreaTime = 2;  // "U" (or OS-9/68k's "K"), a version byte, then the time
constexpr std::int64_t kUnixAreaSize = 12;
constexpr std::int64_t kExtendedMinimum = 3;
constexpr std::int64_t kLzhLevel2OsId = 23;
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

void Push(EntryTimeValues& times, std::int64_t offset, TimeHolds holds) { times.values.push_back({offset, holds}); }

// UT: the flags byte, then each time it names while four bytes of the record remain; a time
// cut short, or no flags byte at all, is a time of its own.
void ReadUt(Bytes bytes, std::int64_t data, std::int64_t size, EntryTimeValues& times) {
  if (size == 0) {
    times.keepsTimeOfItsOwn = true;
    return;
  }
  const std::uint32_t flags = At(bytes, data);
  std::int64_t value = data + 1;
  const std::int64_t end = data + size;
  for (int bit = 0; bit < 3; ++bit) {
    if ((flags >> bit & 1) == 0) continue;
    if (value + 4 <= end) {
      Push(times, value, TimeHolds::Unix32);
      value += 4;
    } else {
      times.keepsTimeOfItsOwn = times.keepsTimeOfItsOwn || value < end;
      value = end;
    }
  }
}

// NTFS as 7-Zip walks it: reserved bytes, then attributes up to one past the record.
void ReadNtfs(Bytes bytes, std::int64_t data, std::int64_t size, EntryTimeValues& times) {
  const std::int64_t end = data + size;
  for (std::int64_t at = data + 4; at + 4 <= end;) {
    const std::uint32_t tag = At16(bytes, at);
    const std::int64_t length = At16(bytes, at + 2);
    const bool inside = at + 4 + length <= end;
    if (tag == 1 && inside && length == 24) {
      for (int i = 0; i < 3; ++i) Push(times, at + 4 + 8 * i, TimeHolds::FileTime64);
    } else if (tag == 1) {
      times.keepsTimeOfItsOwn = true;
    }
    if (!inside) break;
    at += 4 + length;
  }
}

void ReadExtraTimes(Bytes bytes, std::int64_t from, std::int64_t length, EntryTimeValues& times) {
  const std::int64_t end = from + length;
  for (std::int64_t at = from; at + kExtraRecordHead <= end;) {
    const std::uint32_t id = At16(bytes, at);
    const std::int64_t size = At16(bytes, at + 2);
    const std::int64_t data = at + kExtraRecordHead;
    const bool unwritten =
        std::find(std::begin(kUnwrittenTimeIds), std::end(kUnwrittenTimeIds), id) != std::end(kUnwrittenTimeIds);
    if (data + size > end) {
      // Every reader stops here.
      times.keepsTimeOfItsOwn =
          times.keepsTimeOfItsOwn || unwritten || id == 0x5455 || id == 0x000A || id == 0x5855 || id == 0x000D;
      return;
    }
    if (id == 0x5455) {
      ReadUt(bytes, data, size, times);
    } else if (id == 0x000A) {
      ReadNtfs(bytes, data, size, times);
    } else if (id == 0x5855 || id == 0x000D) {
      if (size >= 8) {
        Push(times, data, TimeHolds::Unix32);
        Push(times, data + 4, TimeHolds::Unix32);
      } else {
        times.keepsTimeOfItsOwn = true;
      }
    } else if (unwritten) {
      times.keepsTimeOfItsOwn = true;
    }
    at = data + size;
  }
}

struct ZipLayout {
  std::int64_t central, centralEnd, centralExtra, centralExtraLength;
  std::int64_t local, localEnd, localExtra, localExtraLength;
};

// The local-header offset as stored, or from the ZIP64 extra field (0x0001) when the field holds
// all ones: after one 8-byte size for each size field that holds all ones too. Past the file
// when the extra field has no such value.
std::int64_t LocalOffset(Bytes bytes, std::int64_t pos, std::int64_t extra, std::int64_t extraLength) {
  const std::uint32_t stored = At32(bytes, pos + kCentralLocalOffset);
  if (stored != 0xFFFFFFFF) return stored;
  const std::int64_t skip = 8 * ((At32(bytes, pos + 20) == 0xFFFFFFFF) + (At32(bytes, pos + 24) == 0xFFFFFFFF));
  for (std::int64_t at = extra; at + kExtraRecordHead <= extra + extraLength;) {
    const std::int64_t size = At16(bytes, at + 2);
    if (at + kExtraRecordHead + size > extra + extraLength) break;
    if (At16(bytes, at) == 1) {
      if (skip + 8 > size) break;
      const std::uint64_t value = At32(bytes, at + 4 + skip) | std::uint64_t{At32(bytes, at + 8 + skip)} << 32;
      return value < static_cast<std::uint64_t>(kNoLimit) ? static_cast<std::int64_t>(value) : kNoLimit;
    }
    at += kExtraRecordHead + size;
  }
  return kNoLimit;
}

ZipLayout ZipLayoutAt(Bytes bytes, std::int64_t pos, std::int64_t prefixShift) {
  ZipLayout z{};
  z.central = pos;
  const std::int64_t name = At16(bytes, pos + kCentralNameLength);
  z.centralExtra = pos + kCentralSize + name;
  z.centralExtraLength = At16(bytes, pos + kCentralExtraLength);
  z.centralEnd = z.centralExtra + z.centralExtraLength + At16(bytes, pos + kCentralCommentLength);
  const std::int64_t offset = LocalOffset(bytes, pos, z.centralExtra, z.centralExtraLength);
  z.local = std::min(kNoLimit, offset + prefixShift);
  // unzip's second try: where the offset alone says, when the shifted place holds no header.
  const bool header = At(bytes, z.local) == 'P' && At(bytes, z.local + 1) == 'K' && At(bytes, z.local + 2) == 3 &&
                      At(bytes, z.local + 3) == 4;
  if (!header && prefixShift > 0) z.local = offset;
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
    // lhasa reads two more bytes from OS-9/68k LHa ('K'), which leaves them out of T.
    l.baseEnd = pos + At16(bytes, pos) + (At(bytes, pos + kLzhLevel2OsId) == 'K' ? 2 : 0);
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

std::vector<ByteRange> EntryFootprint(Bytes bytes, std::int64_t pos, std::int64_t prefixShift) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  auto clip = [size](std::int64_t a, std::int64_t b) { return ByteRange{std::min(a, size), std::min(b, size)}; };
  if (IsCentralRecord(bytes, pos)) {
    const ZipLayout z = ZipLayoutAt(bytes, pos, prefixShift);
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

ByteRange ZipEntryDataSpan(Bytes bytes, std::int64_t pos, std::int64_t prefixShift) {
  const ZipLayout z = ZipLayoutAt(bytes, pos, prefixShift);
  std::uint64_t compressed = At32(bytes, pos + 20);
  if (compressed == 0xFFFFFFFF) {
    // The ZIP64 field: the uncompressed size first when its field holds all ones too.
    const std::int64_t skip = 8 * (At32(bytes, pos + 24) == 0xFFFFFFFF);
    compressed = static_cast<std::uint64_t>(kNoLimit);
    for (std::int64_t at = z.centralExtra; at + kExtraRecordHead <= z.centralExtra + z.centralExtraLength;) {
      const std::int64_t size = At16(bytes, at + 2);
      if (at + kExtraRecordHead + size > z.centralExtra + z.centralExtraLength) break;
      if (At16(bytes, at) == 1) {
        if (skip + 8 <= size) compressed = At32(bytes, at + 4 + skip) | std::uint64_t{At32(bytes, at + 8 + skip)} << 32;
        break;
      }
      at += kExtraRecordHead + size;
    }
  }
  const auto room = static_cast<std::uint64_t>(kNoLimit - std::min(z.localEnd, kNoLimit));
  return {z.local, compressed >= room ? kNoLimit : z.localEnd + static_cast<std::int64_t>(compressed)};
}

bool HeaderRunsPastEnd(Bytes bytes, std::int64_t pos, std::int64_t prefixShift) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (IsCentralRecord(bytes, pos)) {
    const ZipLayout z = ZipLayoutAt(bytes, pos, prefixShift);
    return z.centralExtra + z.centralExtraLength > size || z.localEnd > size;
  }
  const LzhLayout l = LzhLayoutAt(bytes, pos);
  if (l.baseEnd > static_cast<std::int64_t>(bytes.size())) return true;
  if (l.level != 1) return false;
  // Past the end every byte reads as zero, so the chain ends there at the latest.
  const std::int64_t end = WalkChain(bytes, l.chainAt, l.chainSize, kNoLimit, [](std::int64_t, std::int64_t) {});
  return end > static_cast<std::int64_t>(bytes.size());
}

EntryTimeValues ExtractorTimeValues(Bytes bytes, std::int64_t pos, bool dosOnly, std::int64_t prefixShift) {
  EntryTimeValues times;
  if (IsCentralRecord(bytes, pos)) {
    const ZipLayout z = ZipLayoutAt(bytes, pos, prefixShift);
    Push(times, pos + kCentralTime, TimeHolds::Dos);
    Push(times, z.local + kLocalTime, TimeHolds::Dos);
    if (!dosOnly) {
      ReadExtraTimes(bytes, z.centralExtra, z.centralExtraLength, times);
      ReadExtraTimes(bytes, z.localExtra, z.localExtraLength, times);
    }
    return times;
  }
  const LzhLayout l = LzhLayoutAt(bytes, pos);
  if (l.level < 0 || l.level > 2) return times;
  Push(times, pos + kLzhTime, l.level == 2 ? TimeHolds::Unix32 : TimeHolds::Dos);
  if (l.level == 0 && !dosOnly) {
    // lhasa: "U" or "K", version 0, 12 bytes or more; libarchive: "U" of exactly 12 bytes.
    const std::int64_t area = pos + kLzhName + At(bytes, pos + kLzhNameLength) + kLzhDataCrcSize;
    const std::uint32_t id = At(bytes, area);
    const bool lhasa = (id == 'U' || id == 'K') && At(bytes, area + 1) == 0 && area + kUnixAreaSize <= l.baseEnd;
    const bool libarchive = id == 'U' && area + kUnixAreaSize == l.baseEnd;
    if (lhasa || libarchive) Push(times, area + kUnixAreaTime, TimeHolds::Unix32);
  }
  WalkChain(bytes, l.chainAt, l.chainSize, l.limit, [&](std::int64_t at, std::int64_t size) {
    const std::int64_t data = at + 1;
    const std::int64_t dataSize = size - 3;
    switch (At(bytes, at)) {
      case 0x41:
        for (int i = 0; i < 3 && 8 * (i + 1) <= dataSize; ++i) Push(times, data + 8 * i, TimeHolds::FileTime64);
        break;
      case 0x54:
        if (dataSize >= 4) Push(times, data, TimeHolds::Unix32);
        break;
      case 0x7F:
        times.keepsTimeOfItsOwn = times.keepsTimeOfItsOwn || (!dosOnly && dataSize == 16);
        break;
      case 0xFF:
        times.keepsTimeOfItsOwn = times.keepsTimeOfItsOwn || (!dosOnly && dataSize == 20);
        break;
      default:
        break;
    }
  });
  return times;
}

std::vector<bool> RewritableBytes(Bytes bytes, std::int64_t pos, bool dosOnly, std::int64_t prefixShift) {
  Marker marker(bytes);
  for (const TimeValueAt& value : ExtractorTimeValues(bytes, pos, dosOnly, prefixShift).values) {
    marker.Mark(value.offset, value.offset + (value.holds == TimeHolds::FileTime64 ? 8 : 4));
  }
  if (IsCentralRecord(bytes, pos)) return marker.Take();
  const LzhLayout l = LzhLayoutAt(bytes, pos);
  if (l.level < 0 || l.level > 2) return marker.Take();
  if (l.level != 2) marker.Mark(pos + kLzhChecksum, pos + kLzhChecksum + 1);
  WalkChain(bytes, l.chainAt, l.chainSize, l.limit, [&](std::int64_t at, std::int64_t size) {
    if (At(bytes, at) == 0x00) marker.Mark(at + 1, std::min(at + 3, at + size - 2));
  });
  return marker.Take();
}

}  // namespace velmor::fuzz
