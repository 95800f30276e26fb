#include "core/lzh_header_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "core/byte_order.h"
#include "core/crc16.h"
#include "core/entry_name_text.h"
#include "core/lzh_checksum.h"
#include "core/lzh_size_rules.h"

namespace velmor {

namespace {

constexpr std::size_t kLzhCrcFieldSize = 2;
// Level-2 headers up to this size are read in full without being screened first.
constexpr std::size_t kLzhReadAtOnce = 128;

Failure<LzhHeaderFailure> Fail(LzhHeaderError error, std::size_t offset) {
  return Failure{LzhHeaderFailure{error, offset}};
}

// A name or directory field: the stated number of bytes, ending early at the first zero.
std::string_view NameBytes(std::span<const std::uint8_t> field) {
  const auto* begin = reinterpret_cast<const char*>(field.data());
  const void* zero = std::memchr(begin, 0, field.size());
  return {begin, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : field.size()};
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
  std::span<const std::uint8_t> View(std::size_t offset, std::size_t length) override {
    if (offset > bytes_.size() || length > bytes_.size() - offset) return {};
    return bytes_.subspan(offset, length);
  }
  std::size_t BytesToEnd() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// What a walk of a chain found: where it ends or fails, and the last extended header of each
// type the reader takes a value from (a later one wins). Offsets from the header's first byte.
struct ChainWalk {
  std::optional<LzhHeaderFailure> failure;
  std::size_t end = 0;   // just after the last extended header
  LzhChainSuffix names;  // only lastName and lastDirectory, at offsets
  std::optional<std::size_t> lastCrc;
  std::optional<std::size_t> lastWindowsTime;
};

// The reader's walk of an extended-header chain, from the header at `at` whose size is `size`:
// each extended header must lie within `limit` (level 2's T; at level 1 the base header and the
// compressed size) and pass StepLzhChain. Only the type byte, the first data byte and the next
// size are read, through `two(offset)`: from a source, or from a level-2 header read in full.
template <class TwoBytesAt>
ChainWalk WalkChain(TwoBytesAt two, std::size_t at, std::size_t size, std::size_t limit,
                    std::vector<LzhChainLink>* links) {
  ChainWalk walk;
  for (; size != 0; at += size, size = le::Load16(two(at - kLzhNextSizeWidth).data())) {
    if (at > limit || size > limit - at) {
      walk.failure = LzhHeaderFailure{LzhHeaderError::ChainOutsideHeader, at};
      return walk;
    }
    const LzhChainStep step = StepLzhChain(static_cast<std::uint16_t>(size), [&] { return two(at); });
    if (step.kind == LzhChainStep::Kind::TooShort) {
      walk.failure = LzhHeaderFailure{LzhHeaderError::ExtendedHeaderTooShort, at};
      return walk;
    }
    const std::uint8_t type = step.type;
    if (type == kLzhExtendedName || type == kLzhExtendedDirectory) {
      (type == kLzhExtendedName ? walk.names.lastName : walk.names.lastDirectory) =
          LzhNameLink{static_cast<std::int64_t>(at), static_cast<std::uint16_t>(size), step.emptyName};
    } else if (type == kLzhExtendedCrc) {
      walk.lastCrc = at;
    } else if (type == kLzhExtendedWindowsTime) {
      walk.lastWindowsTime = at;
    }
    if (links != nullptr) links->push_back({type, at, size});
  }
  walk.end = at;
  return walk;
}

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

// The name the extended headers give (directory, then name), `origin` being the file position
// of the header's first byte in the suffix's positions; the base header's name when there is
// no name header.
std::string JoinName(LzhHeaderSource& source, const LzhChainSuffix& names, std::int64_t origin,
                     std::string_view nameWithoutHeader) {
  auto read = [&](const LzhNameLink& link) {
    return link.empty ? std::string()
                      : ReadNameData(source, static_cast<std::size_t>(link.position - origin), link.size);
  };
  std::string name = names.lastDirectory.position >= 0 ? read(names.lastDirectory) : std::string();
  name += names.lastName.position >= 0 ? read(names.lastName) : std::string(nameWithoutHeader);
  return name;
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

std::uint16_t LzhHeaderCrc(std::span<const std::uint8_t> header, std::span<const LzhChainLink> chain) {
  // In pieces between the CRC fields of the 0x00 headers, each field counted as two zeros.
  std::uint16_t crc = 0;
  static constexpr std::array<std::uint8_t, kLzhCrcFieldSize> kZeroCrc{};
  std::size_t done = 0;
  for (const LzhChainLink& link : chain) {
    if (link.type != kLzhExtendedCrc) continue;
    const std::size_t field = link.offset + kLzhExtendedDataOffset;
    CRC16Update(header.subspan(done, field - done), crc);
    CRC16Update(kZeroCrc, crc);
    done = field + kZeroCrc.size();
  }
  CRC16Update(header.subspan(done), crc);
  return crc;
}

Result<LzhHeader, LzhHeaderFailure> LzhHeaderReader::Read(LzhHeaderSource& source, const CodePage& codePage,
                                                          bool listExtendedHeaders, LzhChainShortcuts* shortcuts) {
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
      return ReadLevel0Or1(source, std::move(header), codePage, listExtendedHeaders, shortcuts);
    case 2:
      return ReadLevel2(source, std::move(header), codePage, listExtendedHeaders, shortcuts);
    default:
      return Fail(LzhHeaderError::UnsupportedLevel, kLzhLevelOffset);
  }
}

Result<LzhHeader, LzhHeaderFailure> LzhHeaderReader::ReadLevel0Or1(LzhHeaderSource& source, LzhHeader header,
                                                                   const CodePage& codePage, bool listExtendedHeaders,
                                                                   LzhChainShortcuts* shortcuts) {
  const std::size_t baseSize = header.image[kLzhSizeOffset] + kLzhBytesBeforeH;
  // A crafted file can make the scanner check a 257-byte base header every 11 bytes: it is looked
  // at where it lies when it can be, else copied.
  std::span<const std::uint8_t> base = source.View(0, baseSize);
  const bool baseInFile = !base.empty();  // a view shows only bytes of the file
  if (!baseInFile) {
    buffer_.resize(baseSize);
    source.ReadAt(0, buffer_);
    base = buffer_;
  }
  if (baseSize < kLzhNameOffset) return Fail(LzhHeaderError::TooShort, kLzhSizeOffset);
  const std::size_t nameLength = base[kLzhNameLengthOffset];
  if (baseSize < LzhBaseMinimumSize(header.level, nameLength)) {
    return Fail(LzhHeaderError::TooShort, kLzhNameLengthOffset);
  }
  // Asked only when it may fail: a crafted file can hold a candidate every few bytes.
  const std::size_t available = baseInFile && header.level == 0 ? baseSize : source.BytesToEnd();
  if (baseSize > available) return Fail(LzhHeaderError::PastEndOfFile, available);
  if (LzhHeaderChecksum(base) != base[kLzhChecksumOffset]) {
    return Fail(LzhHeaderError::ChecksumMismatch, kLzhChecksumOffset);
  }
  header.baseSize = baseSize;
  header.totalSize = baseSize;
  const std::string baseName(NameBytes(base.subspan(kLzhNameOffset, nameLength)));
  const std::size_t firstSize = le::Load16(base.data() + baseSize - kLzhNextSizeWidth);  // base is not used after this

  std::string name;
  if (header.level == 0) {
    name = baseName;
    ReplaceLzhSeparators(name, '\\', codePage);
  } else {
    // The extended headers follow the base header, whose last two bytes give the first size. The
    // compressed size counts them (as lhasa reads it): the chain ends within it, so a walk goes
    // no further than the header's own bytes, and the headers of an archive never share a chain.
    const std::size_t limit = baseSize + header.compressedSize;
    LzhChainSuffix chain;
    std::int64_t origin = 0;  // of the positions in `chain`
    bool outside = false;     // an extended header runs past the limit before the chain ends or fails
    if (const auto position = source.FilePosition(); position && shortcuts != nullptr && !listExtendedHeaders) {
      // The whole chain, worked out across candidates: it runs past the limit first when the
      // header that fails, or the end, lies past it.
      origin = *position;
      chain = shortcuts->Level1Chain(source, origin, baseSize);
      const auto end = static_cast<std::uint64_t>((chain.fails ? chain.failsAt : chain.end) - origin);
      outside = end > limit;
      if (chain.fails && !outside) {
        const std::size_t failing = static_cast<std::size_t>(end);
        outside = le::Load16(TwoBytes(source, failing - kLzhNextSizeWidth).data()) > limit - failing;
      }
    } else {
      auto two = [&](std::size_t offset) { return TwoBytes(source, offset); };
      ChainWalk walk =
          WalkChain(two, baseSize, firstSize, limit, listExtendedHeaders ? &header.extendedHeaders : nullptr);
      chain = walk.names;
      outside = walk.failure && walk.failure->error == LzhHeaderError::ChainOutsideHeader;
      chain.fails = walk.failure.has_value();
      chain.failsAt = walk.failure ? static_cast<std::int64_t>(walk.failure->offset) : 0;
      chain.end = static_cast<std::int64_t>(walk.end);
    }
    if (outside) return Fail(LzhHeaderError::ChainOutsideHeader, limit);
    if (chain.fails)
      return Fail(LzhHeaderError::ExtendedHeaderTooShort, static_cast<std::size_t>(chain.failsAt - origin));
    header.totalSize = static_cast<std::size_t>(chain.end - origin);
    if (header.totalSize > available) return Fail(LzhHeaderError::PastEndOfFile, available);
    // An empty name is known without building it (crafted files make this the common way to fail).
    const bool nameEmpty = chain.lastName.position >= 0 ? chain.lastName.empty : baseName.empty();
    if (nameEmpty && (chain.lastDirectory.position < 0 || chain.lastDirectory.empty)) {
      return Fail(LzhHeaderError::EmptyName, kLzhNameOffset);
    }
    name = JoinName(source, chain, origin, baseName);
    ReplaceLzhSeparators(name, static_cast<char>(kLzhDirectorySeparator), codePage);
  }
  if (name.empty()) return Fail(LzhHeaderError::EmptyName, kLzhNameOffset);
  header.fileName = std::move(name);
  return header;
}

Result<LzhHeader, LzhHeaderFailure> LzhHeaderReader::ReadLevel2(LzhHeaderSource& source, LzhHeader header,
                                                                const CodePage& codePage, bool listExtendedHeaders,
                                                                LzhChainShortcuts* shortcuts) {
  if (le::Get16<kLzhSizeOffset>(header.image) < kLzhLevel2BaseSize) {
    return Fail(LzhHeaderError::TooShort, kLzhSizeOffset);
  }
  // What lhasa reads as the header: T, or T + 2 from OS-9/68k LHa.
  const std::size_t total = LzhLevel2HeaderSize(header.image);
  const std::size_t available = source.BytesToEnd();
  if (total > available) return Fail(LzhHeaderError::PastEndOfFile, available);
  // In a scan, a candidate is first screened: what fails is known without reading it in full.
  // A short header is read in full at once: that costs less than the screen, a little at most.
  bool screened = false;
  if (total > kLzhReadAtOnce && shortcuts != nullptr && !listExtendedHeaders) {
    if (const auto origin = source.FilePosition()) {
      if (const auto failure = shortcuts->Level2FirstFailure(source, *origin, total)) return Failure{*failure};
      screened = true;
    }
  }
  buffer_.resize(total);
  source.ReadAt(0, buffer_);
  const std::span<const std::uint8_t> bytes(buffer_);
  SpanSource inMemory(bytes);

  // Inside the header: every pair of bytes the walk asks for lies within it. The chain may end
  // before the header does (LHa pads some headers by a byte): the bytes after it count in the
  // CRC all the same.
  auto two = [&](std::size_t offset) { return std::array<std::uint8_t, 2>{bytes[offset], bytes[offset + 1]}; };
  links_.clear();
  const ChainWalk walk =
      WalkChain(two, kLzhLevel2BaseSize, le::Load16(bytes.data() + kLzhLevel2FirstExtendedSizeOffset), total, &links_);
  if (walk.failure) return Failure{*walk.failure};
  std::optional<std::uint16_t> stored;
  if (walk.lastCrc) stored = le::Load16(bytes.data() + *walk.lastCrc + kLzhExtendedDataOffset);
  // A screened header's CRC holds: the screen checked it from the CRC registers it keeps across
  // the file, and a pass over the whole header here would cost as much again.
  if (!screened && !LzhLevel2CrcHolds(stored, stored ? LzhHeaderCrc(bytes, links_) : std::uint16_t{0})) {
    return Fail(LzhHeaderError::CrcMismatch, kLzhLevel2BaseSize);
  }
  if (listExtendedHeaders) header.extendedHeaders = links_;
  std::string name = JoinName(inMemory, walk.names, 0, {});
  ReplaceLzhSeparators(name, static_cast<char>(kLzhDirectorySeparator), codePage);
  if (name.empty()) return Fail(LzhHeaderError::EmptyName, kLzhLevel2BaseSize);
  if (walk.lastWindowsTime) {
    header.lastWriteFileTime = le::Load64(bytes.data() + *walk.lastWindowsTime + kLzhWindowsLastWriteOffset);
  }
  header.baseSize = total;
  header.totalSize = total;
  header.fileName = std::move(name);
  return header;
}

Result<LzhHeader, LzhHeaderFailure> ParseLzhHeader(std::span<const std::uint8_t> bytes, const CodePage& codePage) {
  SpanSource source(bytes);
  LzhHeaderReader reader;
  return reader.Read(source, codePage, true);
}

}  // namespace velmor
