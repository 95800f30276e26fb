/*
 * Locates the version block of a PE or ELF file and returns a copy of its bytes.
 * ReadFileVersionBlock opens the path and wraps the descriptor in a source, FindVersionBlock picks
 * the format from the first four bytes, and FindPeBlock or FindElfBlock walks the headers down to
 * an offset and a size, which ReadBlock turns into the result. The parsers reach the bytes through
 * VersionByteSource::ReadAt, so the same code serves files and memory. A failed read carries no
 * reason; the parser decides which VersionFileError it means. The file source keeps the errno
 * apart, and it is consulted after parsing to tell an I/O failure from a malformed file.
 */
#include "version/version_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/byte_order.h"
#include "version/version_resource.h"

namespace velmor {

namespace {

using Failed = Failure<VersionFileFailure>;

Failed Fail(VersionFileError error, int systemError = 0) { return Failed{{error, systemError}}; }

// PE: the MZ stub, the PE signature, the COFF header, the optional header.
constexpr std::uint16_t kMzSignature = 0x5A4D;  // "MZ"
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint64_t kCoffSize = 20;
// Header offsets count from the start of their own structure. FindPeBlock reads the 4-byte PE
// signature together with the COFF header, so it adds 4 to the COFF ones.
constexpr std::size_t kCoffSectionCountOffset = 2;
constexpr std::size_t kCoffOptionalSizeOffset = 16;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::size_t kPe32DirectoryCountOffset = 92;
constexpr std::size_t kPe32PlusDirectoryCountOffset = 108;
constexpr std::size_t kResourceDirectoryIndex = 2;
constexpr std::size_t kDataDirectorySize = 8;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSectionVirtualSizeOffset = 8;
constexpr std::size_t kSectionAddressOffset = 12;
constexpr std::size_t kSectionRawSizeOffset = 16;
constexpr std::size_t kSectionRawOffsetOffset = 20;
constexpr std::uint16_t kMaxPeSections = 96;  // the loader's own limit
// Resource tree: directory, entries, data entry.
constexpr std::size_t kResourceDirectorySize = 16;
constexpr std::size_t kResourceNamedCountOffset = 12;
constexpr std::size_t kResourceIdCountOffset = 14;
constexpr std::size_t kResourceEntrySize = 8;
constexpr std::uint32_t kResourceHighBit = 0x80000000;
constexpr std::size_t kResourceDataEntrySize = 16;
constexpr std::uint32_t kRtVersion = 16;

// ELF: 64-bit little-endian only.
constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kElfIdentClass = 4;
constexpr std::size_t kElfIdentData = 5;
constexpr std::uint8_t kElfClass64 = 2;
constexpr std::uint8_t kElfDataLittle = 1;
constexpr std::size_t kElf64HeaderSize = 64;
constexpr std::size_t kElfShoffOffset = 0x28;
constexpr std::size_t kElfShentsizeOffset = 0x3A;
constexpr std::size_t kElfShnumOffset = 0x3C;
constexpr std::size_t kElfShstrndxOffset = 0x3E;
constexpr std::size_t kElf64SectionHeaderSize = 64;
constexpr std::size_t kElfSectionNameOffset = 0;
constexpr std::size_t kElfSectionTypeOffset = 4;
constexpr std::size_t kElfSectionOffsetOffset = 0x18;
constexpr std::size_t kElfSectionSizeOffset = 0x20;
constexpr std::uint32_t kElfNoBits = 8;
constexpr std::uint16_t kElfExtendedIndex = 0xFFFF;

// Reads a structure of N bytes whole or not at all: a range that is not fully there gives nullopt,
// so callers can index the array without further length checks.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ReadFixed(VersionByteSource& source, std::uint64_t offset) {
  std::array<std::uint8_t, N> bytes{};
  if (!source.ReadAt(offset, bytes)) return std::nullopt;
  return bytes;
}

// The block at `offset`, `size` bytes at most, cut to its root node's length.
Result<std::vector<std::uint8_t>, VersionFileFailure> ReadBlock(VersionByteSource& source, std::uint64_t offset,
                                                                std::uint64_t size) {
  // Cut before the buffer is allocated, so a huge size field in the headers cannot demand more
  // than 65,535 bytes of memory.
  if (size > kMaxVersionBlockSize) size = kMaxVersionBlockSize;
  std::vector<std::uint8_t> block(size);
  // Six bytes are the smallest node header (three 16-bit fields). Testing the size first also
  // makes sure that the length field read next exists.
  if (size < 6 || !source.ReadAt(offset, block)) return Fail(VersionFileError::BadHeaders);
  const std::uint16_t length = le::Load16(block.data());
  // The container may reserve more than the node uses, but not less: with 800 bytes read and a
  // root length of 720 the result is 720 bytes, while a root length of 900 is rejected.
  if (length < 6 || length > block.size()) return Fail(VersionFileError::BadHeaders);
  block.resize(length);
  return block;
}

// The fields of a section header that MapAddress needs, kept for the whole search because two
// addresses are mapped: the resource directory's and later the version data's.
struct PeSection {
  std::uint32_t address;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// A span of the file that a relative virtual address names: its offset and the bytes of the
// section's raw data from there on.
struct FileSpan {
  std::uint64_t offset;
  std::uint64_t size;
};

// Turns a relative virtual address into a file position through the first section whose raw data
// holds it. With address 0x3000, rawSize 0x200 and rawOffset 0x1800, the rva 0x3010 lies 0x10 into
// the section and gives offset 0x1810 with 0x1F0 bytes left, fewer if the file ends earlier.
std::optional<FileSpan> MapAddress(const std::vector<PeSection>& sections, std::uint32_t rva, std::uint64_t fileSize) {
  for (const PeSection& s : sections) {
    // Skipping lower addresses first keeps the unsigned subtraction below from wrapping.
    if (rva < s.address) continue;
    const std::uint64_t into = rva - s.address;
    if (into >= s.rawSize || into >= std::max(s.virtualSize, s.rawSize)) continue;
    // Widened to 64 bits before adding, since two 32-bit values near their maximum would wrap
    // around to a small, plausible offset.
    const std::uint64_t offset = std::uint64_t{s.rawOffset} + into;
    if (offset >= fileSize) return std::nullopt;
    return FileSpan{offset, std::min<std::uint64_t>(s.rawSize - into, fileSize - offset)};
  }
  return std::nullopt;
}

// Reads `n` bytes at `at` inside the resource section's span.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ReadResource(VersionByteSource& source, const FileSpan& resources,
                                                        std::uint64_t at) {
  // Compared by subtraction rather than as at + N, which could wrap. This holds reads of the tree
  // inside the section, not merely inside the file.
  if (at > resources.size || N > resources.size - at) return std::nullopt;
  return ReadFixed<N>(source, resources.offset + at);
}

// The entry of the directory at `at` to follow: the one with `id`, or the first one when no id
// is asked. Its OffsetToData, or nullopt. Entries are counted against the section's bytes.
std::optional<std::uint32_t> DirectoryEntry(VersionByteSource& source, const FileSpan& resources, std::uint64_t at,
                                            std::optional<std::uint32_t> id) {
  const auto directory = ReadResource<kResourceDirectorySize>(source, resources, at);
  if (!directory) return std::nullopt;
  // The header has separate counts for named and numbered entries, which follow it as one array.
  // The sum is formed in 64 bits because two 16-bit counts can exceed 16 bits.
  const std::uint64_t count =
      std::uint64_t{le::Get16<kResourceNamedCountOffset>(*directory)} + le::Get16<kResourceIdCountOffset>(*directory);
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto entry =
        ReadResource<kResourceEntrySize>(source, resources, at + kResourceDirectorySize + i * kResourceEntrySize);
    if (!entry) return std::nullopt;  // the count runs past the section: no more entries
    const std::uint32_t name = le::Get32<0>(*entry);
    // A named entry has the high bit set in this field, so it cannot equal a small numeric id such
    // as kRtVersion.
    if (!id || name == *id) return le::Get32<4>(*entry);
  }
  return std::nullopt;
}

// Goes from the MZ stub to the PE header, from there to the resource data directory and the
// section table, then down the resource tree to the data entry. A file without a resource
// directory or version entry yields NoVersionResource; headers that cannot be followed yield
// BadHeaders.
Result<std::vector<std::uint8_t>, VersionFileFailure> FindPeBlock(VersionByteSource& source) {
  const std::uint64_t fileSize = source.Size();
  const auto lfanewField = ReadFixed<4>(source, kLfanewOffset);
  if (!lfanewField) return Fail(VersionFileError::BadHeaders);
  const std::uint64_t peAt = le::Get32<0>(*lfanewField);
  const auto coff = ReadFixed<4 + kCoffSize>(source, peAt);
  // An MZ file without a PE signature at this place, such as a plain DOS program, is another
  // format rather than a damaged PE file.
  if (!coff || le::Get32<0>(*coff) != kPeSignature) return Fail(VersionFileError::UnknownFormat);
  const std::uint16_t sectionCount = le::Get16<4 + kCoffSectionCountOffset>(*coff);
  const std::uint16_t optionalSize = le::Get16<4 + kCoffOptionalSizeOffset>(*coff);
  const std::uint64_t optionalAt = peAt + 4 + kCoffSize;
  std::vector<std::uint8_t> optional(optionalSize);
  if (!source.ReadAt(optionalAt, optional)) return Fail(VersionFileError::BadHeaders);
  const std::optional<std::uint16_t> magic = le::Read16(optional, 0);
  if (!magic || (*magic != kPe32Magic && *magic != kPe32PlusMagic)) return Fail(VersionFileError::BadHeaders);
  // The two optional header layouts differ in the width of some fields, which moves the directory
  // count. The resource directory's address then sits at 92 + 4 + 2 * 8 = 112 for PE32 and at 108
  // + 4 + 16 = 128 for PE32+.
  const std::size_t countAt = *magic == kPe32Magic ? kPe32DirectoryCountOffset : kPe32PlusDirectoryCountOffset;
  const std::optional<std::uint32_t> directoryCount = le::Read32(optional, countAt);
  if (!directoryCount) return Fail(VersionFileError::BadHeaders);
  // The count says how many directories exist. With two or fewer there is no slot at index 2, and
  // the bytes there would belong to something else.
  if (*directoryCount <= kResourceDirectoryIndex) return Fail(VersionFileError::NoVersionResource);
  const std::size_t resourceAt = countAt + 4 + kResourceDirectoryIndex * kDataDirectorySize;
  const std::optional<std::uint32_t> resourceRva = le::Read32(optional, resourceAt);
  const std::optional<std::uint32_t> resourceSize = le::Read32(optional, resourceAt + 4);
  if (!resourceRva || !resourceSize) return Fail(VersionFileError::BadHeaders);
  if (*resourceRva == 0 || *resourceSize == 0) return Fail(VersionFileError::NoVersionResource);
  // Checked before the loop, so a false count costs at most 96 header reads.
  if (sectionCount > kMaxPeSections) return Fail(VersionFileError::BadHeaders);

  std::vector<PeSection> sections;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    // The section table starts right after the optional header, whose length is the one the COFF
    // header states, not a fixed size.
    const auto header = ReadFixed<kSectionHeaderSize>(source, optionalAt + optionalSize + i * kSectionHeaderSize);
    if (!header) return Fail(VersionFileError::BadHeaders);
    sections.push_back({le::Get32<kSectionAddressOffset>(*header), le::Get32<kSectionVirtualSizeOffset>(*header),
                        le::Get32<kSectionRawSizeOffset>(*header), le::Get32<kSectionRawOffsetOffset>(*header)});
  }
  const std::optional<FileSpan> resources = MapAddress(sections, *resourceRva, fileSize);
  if (!resources) return Fail(VersionFileError::BadHeaders);

  // Three levels, type, name, language: a subdirectory at the first two, a data entry at the
  // third. The depth is fixed, so a tree that points back at itself cannot loop.
  std::uint64_t at = 0;
  for (int level = 0; level < 3; ++level) {
    const std::optional<std::uint32_t> next =
        DirectoryEntry(source, *resources, at, level == 0 ? std::optional<std::uint32_t>(kRtVersion) : std::nullopt);
    if (!next) return Fail(level == 0 ? VersionFileError::NoVersionResource : VersionFileError::BadHeaders);
    const bool subdirectory = (*next & kResourceHighBit) != 0;
    // Exactly the first two levels must lead to a subdirectory. A value of 0x80000018 at level 0
    // passes and moves on to offset 0x18; the same value at level 2 is rejected, as a data entry
    // is due there.
    if (subdirectory != (level < 2)) return Fail(VersionFileError::BadHeaders);
    at = *next & ~kResourceHighBit;
  }
  const auto data = ReadResource<kResourceDataEntrySize>(source, *resources, at);
  if (!data) return Fail(VersionFileError::BadHeaders);
  // Unlike the offsets in the tree, the data entry's first field is a relative virtual address, so
  // it goes through the section table again and may land in a different section.
  const std::optional<FileSpan> block = MapAddress(sections, le::Get32<0>(*data), fileSize);
  if (!block) return Fail(VersionFileError::BadHeaders);
  // The stated size is cut to what the section and the file hold from there on; ReadBlock then
  // checks the root node's length against the result.
  return ReadBlock(source, block->offset, std::min<std::uint64_t>(le::Get32<4>(*data), block->size));
}

// Scans the section table for kVersionSectionName and reads the block from the first section of
// that name. Names are not stored in the section headers but in a string table that is itself a
// section, so its header has to be read first.
Result<std::vector<std::uint8_t>, VersionFileFailure> FindElfBlock(VersionByteSource& source) {
  const auto header = ReadFixed<kElf64HeaderSize>(source, 0);
  if (!header || (*header)[kElfIdentClass] != kElfClass64 || (*header)[kElfIdentData] != kElfDataLittle) {
    return Fail(VersionFileError::UnknownFormat);
  }
  const std::uint64_t tableAt = le::Load64(header->data() + kElfShoffOffset);
  const std::uint16_t entrySize = le::Get16<kElfShentsizeOffset>(*header);
  const std::uint16_t count = le::Get16<kElfShnumOffset>(*header);
  const std::uint16_t namesIndex = le::Get16<kElfShstrndxOffset>(*header);
  if (count == 0 || tableAt == 0) return Fail(VersionFileError::NoVersionResource);
  // Entries larger than the known 64 bytes are accepted: the stride is entrySize, and the first 64
  // bytes of each are read.
  if (entrySize < kElf64SectionHeaderSize || namesIndex >= count || namesIndex == kElfExtendedIndex) {
    return Fail(VersionFileError::BadHeaders);
  }
  auto sectionHeader = [&](std::uint16_t index) {
    return ReadFixed<kElf64SectionHeaderSize>(source, tableAt + std::uint64_t{index} * entrySize);
  };
  const auto names = sectionHeader(namesIndex);
  if (!names) return Fail(VersionFileError::BadHeaders);
  const std::uint64_t namesAt = le::Load64(names->data() + kElfSectionOffsetOffset);
  const std::uint64_t namesSize = le::Load64(names->data() + kElfSectionSizeOffset);
  const std::string_view wanted = kVersionSectionName;
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto section = sectionHeader(i);
    if (!section) return Fail(VersionFileError::BadHeaders);
    const std::uint32_t nameAt = le::Get32<kElfSectionNameOffset>(*section);
    // The name and its zero must lie inside the name table.
    if (nameAt >= namesSize || namesSize - nameAt < wanted.size() + 1) continue;
    std::array<std::uint8_t, 16> name{};
    // The 15 characters of the name and its zero fill the buffer exactly. A longer
    // kVersionSectionName stops the build here instead of overrunning the array.
    static_assert(std::string_view(kVersionSectionName).size() + 1 <= name.size());
    if (!source.ReadAt(namesAt + nameAt, std::span(name).first(wanted.size() + 1))) continue;
    // The zero is compared too; otherwise a longer name that begins with the wanted one would
    // match.
    if (std::memcmp(name.data(), wanted.data(), wanted.size()) != 0 || name[wanted.size()] != 0) continue;
    // A section of this type takes up no bytes in the file, so its offset would lead to unrelated
    // data.
    if (le::Get32<kElfSectionTypeOffset>(*section) == kElfNoBits) return Fail(VersionFileError::BadHeaders);
    return ReadBlock(source, le::Load64(section->data() + kElfSectionOffsetOffset),
                     le::Load64(section->data() + kElfSectionSizeOffset));
  }
  return Fail(VersionFileError::NoVersionResource);
}

// A source over an open descriptor it does not own: the caller closes it, after the last read. The
// size is the one taken at opening, and a file that shrinks later shows up as a short read.
class PosixVersionSource final : public VersionByteSource {
 public:
  PosixVersionSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Testing the offset first keeps size_ - offset from wrapping, and comparing by subtraction
    // keeps offset + out.size() from overflowing.
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      // pread may deliver fewer bytes than asked, so the loop continues behind those already
      // there. It also leaves the descriptor's file position alone.
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended early. That is a failure without an errno, so error_ stays as it
      // was and the parser's own error is reported.
      if (n <= 0) {
        if (n < 0) error_ = errno;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  int error() const { return error_; }

 private:
  int fd_;
  std::uint64_t size_;
  int error_ = 0;
};

}  // namespace

bool MemoryVersionSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

Result<std::vector<std::uint8_t>, VersionFileFailure> FindVersionBlock(VersionByteSource& source) {
  const auto magic = ReadFixed<4>(source, 0);
  // A file of fewer than four bytes fails here as UnknownFormat, even if it starts with "MZ".
  if (!magic) return Fail(VersionFileError::UnknownFormat);
  if (le::Get16<0>(*magic) == kMzSignature) return FindPeBlock(source);
  if (*magic == kElfMagic) return FindElfBlock(source);
  return Fail(VersionFileError::UnknownFormat);
}

Result<std::vector<std::uint8_t>, VersionFileFailure> ReadFileVersionBlock(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail(VersionFileError::CannotOpen, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    return Fail(VersionFileError::CannotOpen, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return Fail(VersionFileError::NotRegularFile);
  }
  PosixVersionSource source(fd, static_cast<std::uint64_t>(status.st_size));
  Result<std::vector<std::uint8_t>, VersionFileFailure> block = FindVersionBlock(source);
  ::close(fd);
  // A parser sees a failed read as bad data, so an errno recorded by the source replaces its
  // verdict. If a block was found in spite of an earlier read error, the block is returned.
  if (!block && source.error() != 0) return Fail(VersionFileError::ReadFailed, source.error());
  return block;
}

}  // namespace velmor
