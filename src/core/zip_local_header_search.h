#pragma once
// Where a central record's local header lies, one rule for the scanner, its directory walk and
// the writer: moved by the prefix the archive's offsets leave out, else (as unzip then tries)
// where the offset alone says. Each reads through its own file; the search only asks for the
// bytes at a place.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>

#include "core/zip64_fields.h"
#include "core/zip_header.h"

namespace velmor {

// True when the bytes begin with "PK" 0x03 0x04. Inline, as the next: the listing asks per entry.
inline bool IsZipLocalHeader(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kLocalHeaderSignature.size() &&
         std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), bytes.begin());
}

// Where the local header of a central record whose offset is `localOffset` may lie, in the
// order to look: moved by the prefix shift, then where the offset alone says. Nothing where
// no file could hold it.
inline std::array<std::optional<std::int64_t>, 2> LocalHeaderCandidates(std::uint64_t localOffset,
                                                                        std::int64_t prefixShift) {
  if (prefixShift == 0) return {LocalHeaderPosition(localOffset, 0), std::nullopt};
  return {LocalHeaderPosition(localOffset, prefixShift), LocalHeaderPosition(localOffset, 0)};
}

// What a reader found at one place: the bytes there (fewer than a header where the file ends,
// none where the reader takes them for missing), or a failed read, which ends the search.
struct LocalHeaderRead {
  std::span<const std::uint8_t> bytes;
  bool failed = false;
};

struct LocalHeaderFound {
  std::optional<std::int64_t> position;  // the first candidate that begins with the signature
  bool readFailed = false;
};

// The first of LocalHeaderCandidates whose bytes, as `read(position)` gives them, begin with
// the local-header signature. A template, not a std::function: the scan calls it per entry.
// Left as written: clang-format 14 cannot lay out a requires clause.
// clang-format off
template <typename Reader>
  requires std::invocable<Reader&, std::int64_t>
LocalHeaderFound FindZipLocalHeader(std::uint64_t localOffset, std::int64_t prefixShift, Reader&& read) {
  // clang-format on
  for (const std::optional<std::int64_t> at : LocalHeaderCandidates(localOffset, prefixShift)) {
    if (!at) continue;
    const LocalHeaderRead got = read(*at);
    if (got.failed) return {std::nullopt, true};
    if (IsZipLocalHeader(got.bytes)) return {at, false};
  }
  return {};
}

}  // namespace velmor
