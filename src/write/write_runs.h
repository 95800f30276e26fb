#pragma once
// Neighbouring writes of a batch joined into runs: one write over a run also covers the few
// bytes between them, written back as they are. The ZIP central directory of a change of
// every entry becomes a handful of large writes instead of one small write per record.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "write/archive_file.h"

namespace velmor {

inline constexpr std::int64_t kMaxRunGap = 4096;      // bytes between two writes joined in one run
inline constexpr std::int64_t kMaxRunSize = 1 << 20;  // no run grows past this

// The writes, by their indices, in runs of increasing position; a run of one write is that
// write alone. Writes must not overlap.
std::vector<std::vector<std::size_t>> GroupIntoRuns(std::span<const PositionedWrite> writes);

}  // namespace velmor
