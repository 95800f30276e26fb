#include "write/zip_time_writer.h"

#include <algorithm>
#include <array>

#include "core/byte_order.h"
#include "core/time_stamps.h"

namespace velmor {

namespace {

constexpr std::size_t kDosTimeSize = 4;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

// With both flags set, traditional PKWARE encryption checks the password against the high
// byte of the DOS time: a new time would make the entry unreadable with the right password.
bool TimeIsPasswordCheck(std::uint16_t flags) {
  return (flags & kFlagEncrypted) && (flags & kFlagDataDescriptor);
}

Failure<EntryError> Fail(EntryWriteError kind, std::int64_t position,
                         std::optional<FileError> file = std::nullopt) {
  return Failure{EntryError{kind, position, file}};
}

BytePatch DosTimePatch(std::int64_t position, std::span<const std::uint8_t> stored, std::uint32_t dos) {
  BytePatch patch;
  patch.position = position;
  patch.original.assign(stored.begin(), stored.end());
  patch.replacement.resize(kDosTimeSize);
  le::Store32(patch.replacement.data(), dos);
  return patch;
}

}  // namespace

bool IsZipCentralRecord(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kCentralHeaderSignature.size() &&
         std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), bytes.begin());
}

PlanResult PlanZipEntryTime(ArchiveFile& file, std::int64_t headerPos, CentralRecordBytes central,
                            const PickedTime& picked, const WriteOptions&) {
  if (!IsZipCentralRecord(central)) return Fail(EntryWriteError::NoHeaderAtPosition, headerPos);
  if (TimeIsPasswordCheck(le::Load16(central.data() + kCentralFlagsOffset))) {
    return Fail(EntryWriteError::ZipEncryptedWithDescriptor, headerPos);
  }

  const std::int64_t localPos = le::Load32(central.data() + kCentralLocalOffsetOffset);
  std::array<std::uint8_t, kZipLocalHeaderSize> local{};
  if (const FileStatus read = ReadAt(file, localPos, local); !read) {
    if (read.error().op == FileOp::Read && read.error().cameShort()) {
      return Fail(EntryWriteError::ZipLocalHeaderMissing, headerPos);
    }
    return Fail(EntryWriteError::IoFailed, headerPos, read.error());
  }
  if (!std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), local.begin())) {
    return Fail(EntryWriteError::ZipLocalHeaderMissing, headerPos);
  }
  if (TimeIsPasswordCheck(le::Load16(local.data() + kLocalFlagsOffset))) {
    return Fail(EntryWriteError::ZipEncryptedWithDescriptor, headerPos);
  }

  EntryRewrite rewrite;
  rewrite.headerPos = headerPos;
  rewrite.format = EntryFormat::Zip;
  // The central record first: it is what listings read, and it is put back if the local
  // header cannot be written.
  rewrite.patches.push_back(DosTimePatch(headerPos + static_cast<std::int64_t>(kCentralDosTimeOffset),
                                         central.subspan(kCentralDosTimeOffset, kDosTimeSize), picked.dos));
  rewrite.patches.push_back(DosTimePatch(localPos + static_cast<std::int64_t>(kLocalDosTimeOffset),
                                         std::span(local).subspan(kLocalDosTimeOffset, kDosTimeSize),
                                         picked.dos));
  rewrite.storedTime = DosDateTimeToDateTime(picked.dos).value();
  return rewrite;
}

EntryResult WriteZipEntryTime(ArchiveFile& file, std::int64_t headerPos, CentralRecordBytes central,
                              TDateTime picked, const WriteOptions& options) {
  if (!IsPickableTime(picked)) return Fail(EntryWriteError::PickedTimeOutOfRange, headerPos);
  auto plan = PlanZipEntryTime(file, headerPos, central, MakePickedTime(picked), options);
  if (!plan) return Failure{plan.error()};
  return ApplyEntryRewrite(file, *plan);
}

}  // namespace velmor
