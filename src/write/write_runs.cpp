/*
 * Sorts indices into the batch by file position, then sweeps them once, adding each to the current
 * run or opening a new one.
 */
#include "write/write_runs.h"

#include <algorithm>
#include <numeric>

namespace velmor {

std::vector<std::vector<std::size_t>> GroupIntoRuns(std::span<const PositionedWrite> writes) {
  std::vector<std::size_t> order(writes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  const auto byPosition = [&](std::size_t a, std::size_t b) { return writes[a].position < writes[b].position; };
  // A batch's writes mostly come in file order already: then there is nothing to sort.
  if (!std::is_sorted(order.begin(), order.end(), byPosition)) std::stable_sort(order.begin(), order.end(), byPosition);
  std::vector<std::vector<std::size_t>> runs;
  std::int64_t runStart = 0;
  std::int64_t runEnd = 0;
  for (const std::size_t i : order) {
    const std::int64_t start = writes[i].position;
    const std::int64_t end = start + static_cast<std::int64_t>(writes[i].bytes.size());
    // Writes of 46 bytes at 0 and 100 join over a gap of 54; a third at 4243 does not, as 4243 -
    // 146 = 4097. A single write longer than kMaxRunSize still gets a run, since the limit only
    // stops joining.
    const bool joins =
        !runs.empty() && start >= runEnd && start - runEnd <= kMaxRunGap && end - runStart <= kMaxRunSize;
    if (joins) {
      runs.back().push_back(i);
    } else {
      runs.push_back({i});
      runStart = start;
    }
    runEnd = end;
  }
  return runs;
}

}  // namespace velmor
