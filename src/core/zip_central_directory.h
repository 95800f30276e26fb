#pragma once
// Where an archive's own central directory lies, found as unzip, 7-Zip and libzip find it:
// through the end-of-central-directory record near the end of the file. An archive stored
// inside another one brings central records of its own; they lie inside an entry's data,
// outside this directory, and are no entries of the archive being listed or changed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace velmor {

inline constexpr std::size_t kZipEndRecordSize = 22;
inline constexpr std::size_t kZipMaxCommentLength = 0xFFFF;

struct ZipCentralDirectory {
  std::int64_t start = 0;      // the first central record's signature
  std::int64_t end = 0;        // one past the directory: start + its size
  std::int64_t endRecord = 0;  // the end record's signature
  // Added to every offset the archive stores: the bytes of a prefix (a stub put in front
  // without `zip -A`) that its offsets do not count. Zero when they count from the file's start.
  std::int64_t shift = 0;

  bool Contains(std::int64_t position) const { return position >= start && position < end; }
};

// Copies the bytes at `offset` into `out` and returns how many there were.
using ZipByteReader = std::function<std::size_t(std::int64_t offset, std::span<std::uint8_t> out)>;

// The directory of the last end record (searched back from the end of the file, over at most
// a record and the longest comment) that checks out: a single-disk archive whose directory
// lies before the end record and, unless it is empty, begins with a central-record signature.
// Where a ZIP64 locator stands right before the end record, the counts, size and offset come
// from the ZIP64 end record it points at (or, in a prefixed archive, that ends at the
// locator). The directory is looked for first where it ends right before the record after it
// (the ZIP64 end record, else the end record), as unzip and 7-Zip find a prefixed archive,
// then where the stored offset says. Nothing when no record checks out: split archives,
// damaged or cut-off files.
std::optional<ZipCentralDirectory> FindZipCentralDirectory(std::int64_t fileSize, const ZipByteReader& read);

}  // namespace velmor
