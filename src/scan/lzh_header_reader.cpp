#include "scan/lzh_header_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/CRC16.h"
#include "core/byte_order.h"
#include "core/entry_name_text.h"
#include "core/lzh_checksum.h"

namespace velmor {

namespace {

constexpr std::size_t kLzhCrcFieldSize = 2;
// Level-2 headers up to this size are read in full without being screened first.
constexpr std::size_t kLzhReadAtOnce = 128;

// A name or directory field: the stated number of bytes, ending early at the first zero.
std::string_view NameBytes(std::span<const std::uint8_t> field) {
  const auto* begin = reinterpret_cast<const char*>(field.data());
  const void* zero = std::memchr(begin, 0, field.size());
  return {begin, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : field.size()};
}

// The data of an extended header: between its type byte and its next-size field.
std::span<const std::uint8_t> DataOf(std::span<const std::uint8_t> extended) {
  return extended.subspan(kLzhExtendedDataOffset, extended.size() - kLzhExtendedMinimumSize);
}

// What the extended headers of one header say; a later header of a type wins.
struct ExtendedFields {
  std::optional<std::string> directory;
  std::optional<std::string> name;
  std::uint16_t storedCrc = 0;  // a level-2 header without 0x00 passes only with a CRC of 0
  std::optional<std::uint64_t> lastWrite;
};

void TakeCrc(ExtendedFields& fields, std::span<std::uint8_t> extended) {
  std::uint8_t* const crc = extended.data() + kLzhExtendedDataOffset;
  fields.storedCrc = le::Load16(crc);
  std::fill_n(crc, kLzhCrcFieldSize, std::uint8_t{0});  // the CRC covers its own field as zero
}
void TakeName(ExtendedFields& fields, std::span<std::uint8_t> extended) {
  fields.name = std::string(NameBytes(DataOf(extended)));
}
void TakeDirectory(ExtendedFields& fields, std::span<std::uint8_t> extended) {
  fields.directory = std::string(NameBytes(DataOf(extended)));
}
void TakeLastWrite(ExtendedFields& fields, std::span<std::uint8_t> extended) {
  fields.lastWrite = le::Load64(extended.data() + kLzhWindowsLastWriteOffset);
}

struct ExtendedRule {
  std::uint8_t type;
  bool readAtLevel1;
  std::size_t minimumSize;
  bool shortOneFails;  // otherwise a short one is passed over as if it were absent
  void (*take)(ExtendedFields&, std::span<std::uint8_t>);
};

// The extended headers the reader looks into; every other type is passed over.
constexpr ExtendedRule kExtendedRules[] = {
    {kLzhExtendedCrc, false, kLzhCrcMinimumSize, true, TakeCrc},
    {kLzhExtendedName, true, kLzhExtendedMinimumSize, true, TakeName},
    {kLzhExtendedDirectory, true, kLzhExtendedMinimumSize, true, TakeDirectory},
    {kLzhExtendedWindowsTime, false, kLzhWindowsLastWriteMinimumSize, false, TakeLastWrite},
};

// One extended header, whole (type byte to next-size field); false when it is too short.
bool ApplyExtended(ExtendedFields& fields, std::span<std::uint8_t> extended, int level) {
  if (extended.size() < kLzhExtendedMinimumSize) return false;
  for (const ExtendedRule& rule : kExtendedRules) {
    if (rule.type != extended[0] || (level == 1 && !rule.readAtLevel1)) continue;
    if (extended.size() < rule.minimumSize) return !rule.shortOneFails;
    rule.take(fields, extended);
  }
  return true;
}

std::string JoinName(const ExtendedFields& fields, std::string_view nameWithoutHeader) {
  std::string name = fields.directory.value_or(std::string());
  if (fields.name) {
    name += *fields.name;
  } else {
    name += nameWithoutHeader;
  }
  return name;
}

class SpanSource final : public LzhHeaderSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  void ReadAt(std::size_t offset, std::span<std::uint8_t> out) override {
    const std::size_t available = offset < bytes_.size() ? bytes_.size() - offset : 0;
    const std::size_t count = std::min(available, out.size());
    if (count > 0) std::memcpy(out.data(), bytes_.data() + offset, count);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), std::uint8_t{0});
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The data of a name or directory header up to its first zero byte, read a piece at a time: a
// name is rarely long, its header may be.
std::string ReadNameData(LzhHeaderSource& source, std::size_t offset, std::size_t size) {
  constexpr std::size_t kPiece = 256;
  std::string name;
  std::array<std::uint8_t, kPiece> piece{};
  std::size_t at = offset + kLzhExtendedDataOffset;
  const std::size_t end = offset + size - kLzhNextSizeWidth;
  while (at < end) {
    const std::size_t count = std::min(kPiece, end - at);
    source.ReadAt(at, std::span(piece).first(count));
    const std::string_view text = NameBytes(std::span<const std::uint8_t>(piece).first(count));
    name += text;
    if (text.size() < count) break;
    at += count;
  }
  return name;
}

Failure<LzhHeaderFailure> Fail(LzhHeaderError error, std::size_t offset) {
  return Failure{LzhHeaderFailure{error, offset}};
}

}  // namespace

bool ReachedLevelChecks(LzhHeaderError error) {
  return error != LzhHeaderError::UnknownMethod && error != LzhHeaderError::UnsupportedLevel;
}

void ReplaceLzhSeparators(std::string& name, char separator, const CodePage& codePage) {
  // In the characters the name is read in: a name read as UTF-8 has no "\" inside a character.
  const CodePage& characters = UnflaggedNameCodePage(name, codePage);
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = characters.CharLength(name, i);
    if (length == 1 && name[i] == separator) name[i] = '/';
    i += length;
  }
}

Result<LzhHeader, LzhHeaderFailure> LzhHeaderReader::Read(LzhHeaderSource& source, const CodePage& codePage,
                                                          bool listExtendedHeaders) {
  LzhHeader header;
  if (const auto image = source.View(0, header.image.size()); !image.empty()) {
    std::copy(image.begin(), image.end(), header.image.begin());
  } else {
    source.ReadAt(0, header.image);
  }
  if (!IsListedLzhMethodId(header.image)) return Fail(LzhHeaderError::UnknownMethod, kLzhMethodIdOffset);
  header.level = header.image[kLzhLevelOffset];
  header.compressedSize = le::Get32<kLzhCompressedSizeOffset>(header.image);
  header.uncompressedSize = le::Get32<kLzhUncompressedSizeOffset>(header.image);
  header.timeField = le::Get32<kLzhTimeOffset>(header.image);
  switch (header.level) {
    case 0:
    case 1:
      return ReadLevel0Or1(source, std::move(header), codePage, listExtendedHeaders);
    case 2:
      return ReadLevel2(source, std::move(header), codePage, listExtendedHeaders);
    default:
      return Fail(LzhHeaderError::UnsupportedLevel, kLzhLevelOffset);
  }
}

Result<LzhHeader, LzhHeaderFailure> LzhHeaderReader::ReadLevel0Or1(LzhHeaderSource& source, LzhHeader header,
                                                                   const CodePage& codePage, bool listExtendedHeaders) {
  const std::size_t baseSize = header.image[kLzhSizeOffset] + kLzhBytesBeforeH;
  // A crafted file can make the scanner check a 257-byte base header every 11 bytes: it is looked
  // at where it lies when it can be, else copied.
  std::span<const std::uint8_t> base = source.View(0, baseSize);
  if (base.empty()) {
    buffer_.resize(baseSize);
    source.ReadAt(0, buffer_);
    base = buffer_;
  }
  if (baseSize < kLzhNameOffset) return Fail(LzhHeaderError::TooShort, kLzhSizeOffset);
  const std::size_t nameLength = base[kLzhNameLengthOffset];
  if (baseSize < kLzhNameOffset + nameLength) return Fail(LzhHeaderError::TooShort, kLzhNameLengthOffset);
  if (LzhHeaderChecksum(base) != base[kLzhChecksumOffset]) {
    return Fail(LzhHeaderError::ChecksumMismatch, kLzhChecksumOffset);
  }
  header.baseSize = baseSize;
  header.totalSize = baseSize;
  const std::string baseName(NameBytes(base.subspan(kLzhNameOffset, nameLength)));
  const std::size_t firstSize = le::Load16(base.data() + baseSize - 2);  // base is not looked at after this

  std::string name;
  if (header.level == 0) {
    name = baseName;
    ReplaceLzhSeparators(name, '\\', codePage);
  } else if (const auto origin = source.FilePosition(); origin && !listExtendedHeaders) {
    const LzhChainSuffix chain = level1_.Chain(source, *origin, baseSize);
    if (chain.fails) {
      return Fail(LzhHeaderError::ExtendedHeaderTooShort, static_cast<std::size_t>(chain.failsAt - *origin));
    }
    // An empty name is known without building it (crafted files make this the common way to fail).
    const bool nameEmpty = chain.lastName.position >= 0 ? chain.lastName.empty : baseName.empty();
    if (nameEmpty && (chain.lastDirectory.position < 0 || chain.lastDirectory.empty)) {
      return Fail(LzhHeaderError::EmptyName, kLzhNameOffset);
    }
    ExtendedFields fields;
    auto take = [&](const LzhNameLink& link, std::optional<std::string>& into) {
      if (link.position < 0) return;
      into = link.empty ? std::string()
                        : ReadNameData(source, static_cast<std::size_t>(link.position - *origin), link.size);
    };
    take(chain.lastDirectory, fields.directory);
    take(chain.lastName, fields.name);
    header.totalSize = static_cast<std::size_t>(chain.end - *origin);
    name = JoinName(fields, baseName);
    ReplaceLzhSeparators(name, static_cast<char>(kLzhDirectorySeparator), codePage);
  } else {
    // The extended headers follow the base header, whose last two bytes give the first size.
    ExtendedFields fields;
    std::size_t at = baseSize;
    std::size_t size = firstSize;
    while (size != 0) {
      buffer_.resize(size);
      source.ReadAt(at, buffer_);
      if (!ApplyExtended(fields, buffer_, 1)) return Fail(LzhHeaderError::ExtendedHeaderTooShort, at);
      if (listExtendedHeaders) header.extendedHeaders.push_back({buffer_[0], at, size});
      at += size;
      size = le::Load16(buffer_.data() + size - 2);
    }
    header.totalSize = at;
    name = JoinName(fields, baseName);
    ReplaceLzhSeparators(name, static_cast<char>(kLzhDirectorySeparator), codePage);
  }
  if (name.empty()) return Fail(LzhHeaderError::EmptyName, kLzhNameOffset);
  header.fileName = std::move(name);
  return header;
}

Result<LzhHeader, LzhHeaderFailure> LzhHeaderReader::ReadLevel2(LzhHeaderSource& source, LzhHeader header,
                                                                const CodePage& codePage, bool listExtendedHeaders) {
  const std::size_t total = le::Get16<kLzhSizeOffset>(header.image);
  if (total < kLzhLevel2BaseSize) return Fail(LzhHeaderError::TooShort, kLzhSizeOffset);
  // In a scan, a candidate is first screened: what fails is known without reading it in full.
  // A short header is read in full at once: that costs less than the screen, a little at most.
  if (const auto origin = source.FilePosition(); origin && !listExtendedHeaders && total > kLzhReadAtOnce) {
    if (const auto failure = level2_.FirstFailure(source, *origin, total)) return Failure{*failure};
  }
  buffer_.resize(total);
  source.ReadAt(0, buffer_);
  const std::span<std::uint8_t> bytes(buffer_);

  ExtendedFields fields;
  std::size_t at = kLzhLevel2BaseSize;
  std::size_t size = le::Load16(bytes.data() + kLzhLevel2FirstExtendedSizeOffset);
  while (size != 0) {
    if (size > total - at) return Fail(LzhHeaderError::ChainOutsideHeader, at);
    if (!ApplyExtended(fields, bytes.subspan(at, size), 2)) {
      return Fail(LzhHeaderError::ExtendedHeaderTooShort, at);
    }
    if (listExtendedHeaders) header.extendedHeaders.push_back({bytes[at], at, size});
    at += size;
    size = le::Load16(bytes.data() + at - 2);
  }
  // The CRC covers the base header and the chain, not bytes of T after the chain's end.
  std::uint16_t crc = 0;
  CRC16Update(bytes.first(at), crc);
  if (crc != fields.storedCrc) return Fail(LzhHeaderError::CrcMismatch, kLzhLevel2BaseSize);

  std::string name = JoinName(fields, {});
  ReplaceLzhSeparators(name, static_cast<char>(kLzhDirectorySeparator), codePage);
  if (name.empty()) return Fail(LzhHeaderError::EmptyName, kLzhLevel2BaseSize);
  header.baseSize = total;
  header.totalSize = total;
  header.lastWriteFileTime = fields.lastWrite;
  header.fileName = std::move(name);
  return header;
}

Result<LzhHeader, LzhHeaderFailure> ParseLzhHeader(std::span<const std::uint8_t> bytes, const CodePage& codePage) {
  SpanSource source(bytes);
  LzhHeaderReader reader;
  return reader.Read(source, codePage, true);
}

}  // namespace velmor
