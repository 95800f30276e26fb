/*
 * Lists the places where a central record's local header may lie and tests the bytes read there.
 */
#include "core/zip_local_header_search.h"

#include <algorithm>

#include "core/zip64_fields.h"
#include "core/zip_header.h"

namespace velmor {

bool IsZipLocalHeader(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kLocalHeaderSignature.size() &&
         std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), bytes.begin());
}

std::array<std::optional<std::int64_t>, 2> LocalHeaderCandidates(std::uint64_t localOffset, std::int64_t prefixShift) {
  // Without a shift both places would be the same, so the second stays empty and is not read
  // again.
  if (prefixShift == 0) return {LocalHeaderPosition(localOffset, 0), std::nullopt};
  return {LocalHeaderPosition(localOffset, prefixShift), LocalHeaderPosition(localOffset, 0)};
}

}  // namespace velmor
