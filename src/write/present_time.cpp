/*
 * Finds the modification time an entry holds now, in 100 ns ticks since 1601, from headers already
 * read. Both functions first offer the UTC fields (Unix and FILETIME) to a Latest and return the
 * latest one; the DOS time, coarser and dependent on a zone, counts only when no such field gave a
 * value. A value that names no instant is offered as INT64_MAX and so wins over the others.
 */
#include "write/present_time.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/time_stamps.h"
#include "write/extended_time_fields.h"

namespace velmor {

namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;  // 1970-01-01 after 1601-01-01
constexpr std::int64_t kFileTimeEpochMilliseconds = kFileTimeEpochDay * kMillisecondsPerDay;
constexpr std::size_t kFileTimeSize = 8;
constexpr std::size_t kLzhWindowsWriteTime = 1;  // of creation, last write, last access

InstantTicks FromUnix(std::uint64_t seconds) {
  // Unix 0 becomes 116,444,736,000,000,000; the largest 32-bit value gives about 1.6e17, far below
  // the signed 64-bit limit.
  return (static_cast<std::int64_t>(seconds) + kUnixEpochSeconds) * kTicksPerSecond;
}

// Keeps the latest of the values offered.
class Latest {
 public:
  void Offer(InstantTicks t) { latest_ = latest_ ? std::max(*latest_, t) : t; }
  std::optional<InstantTicks> value() const { return latest_; }

 private:
  std::optional<InstantTicks> latest_;
};

void OfferModifications(Latest& latest, const std::vector<TimeField>& fields) {
  for (const TimeField& field : fields) {
    if (field.leftAlone) continue;  // not written: a change could never bring it down
    for (const TimeValueSlot& value : field.values) {
      if (value.role != TimeRole::Modification) continue;
      // A FILETIME at or above 2^63 names no instant; the change writes one.
      if (value.encoding == TimeEncoding::FileTime64) {
        // Cast to signed, such a value would be negative and lose to any time after 1601.
        latest.Offer(value.stored >> 63 ? INT64_MAX : static_cast<InstantTicks>(value.stored));
      } else {
        latest.Offer(FromUnix(value.stored));
      }
    }
  }
}

// A DOS time that is no date counts as later than any instant: the change mends it.
void OfferDos(Latest& latest, std::optional<std::uint32_t> dos, DosZone dosZone) {
  // The 0 only stands in for a field that could not be read; `!dos` decides that case, whatever 0
  // decodes to.
  const auto wall = DosDateTimeToDateTime(dos.value_or(0));
  if (!dos || !wall) {
    latest.Offer(INT64_MAX);
    return;
  }
  const TDateTime utc = dosZone == DosZone::Utc ? *wall : LocalToUTC(*wall);
  latest.Offer((DateTimeToMilliseconds(utc) - kFileTimeEpochMilliseconds) * kTicksPerMillisecond);
}

}  // namespace

std::optional<InstantTicks> ZipEntryPresentTime(const ZipEntryRecords& records, DosZone dosZone) {
  Latest precise;
  OfferModifications(precise, records.central.times.fields);
  OfferModifications(precise, records.local.times.fields);
  if (precise.value()) return precise.value();
  Latest dos;
  for (const ZipRecordImage* record : {&records.central, &records.local}) {
    // Both copies are offered, so one unreadable DOS field makes the result INT64_MAX even if the
    // other is good.
    OfferDos(dos, le::Read32(record->bytes, record->dosOffset), dosZone);
  }
  return dos.value();
}

std::optional<InstantTicks> LzhEntryPresentTime(const LzhHeaderRead& read, DosZone dosZone, bool withLevel0Unix) {
  const std::span<const std::uint8_t> header = read.bytes;
  const LzhHeaderLayout& layout = read.layout;
  Latest precise;
  if (layout.level == 2) {
    // Once this is read, `precise` has a value and the DOS fallback is not reached, so these Unix
    // seconds are never decoded as a DOS time.
    if (const auto unix = le::Read32(header, kLzhTimeOffset)) precise.Offer(FromUnix(*unix));
  }
  if (layout.level == 0 && withLevel0Unix) {
    if (const auto area = FindLzhLevel0UnixArea(header.first(std::min(layout.baseSize, header.size())))) {
      OfferModifications(precise, {*area});
    }
  }
  for (const LzhChainLink& ext : layout.extended) {
    const std::size_t data = ext.offset + kLzhExtendedDataOffset;
    if (ext.type == kLzhExtendedUnixTime) {
      if (const auto unix = le::Read32(header, data)) precise.Offer(FromUnix(*unix));
    } else if (ext.type == kLzhExtendedWindowsTime) {
      // Skips the creation time: 1 * 8, so bytes 8 to 15 of the data are read.
      if (const auto written = le::Read64(header, data + kLzhWindowsWriteTime * kFileTimeSize)) {
        precise.Offer(*written >> 63 ? INT64_MAX : static_cast<InstantTicks>(*written));
      }
    }
  }
  if (precise.value()) return precise.value();
  Latest dos;
  OfferDos(dos, le::Read32(header, kLzhTimeOffset), dosZone);
  return dos.value();
}

}  // namespace velmor
