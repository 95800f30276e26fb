#include "scan/crafted_lzh/lzh_chain_checkpoints.h"

#include <algorithm>

namespace velmor {

LzhChainCheckpoints::Boundary* LzhChainCheckpoints::At(std::int64_t boundary) {
  const std::int64_t slot = boundary - first_;
  return slot >= 0 && slot < static_cast<std::int64_t>(known_.size()) ? &known_[static_cast<std::size_t>(slot)]
                                                                      : nullptr;
}

const LzhChainSuffix* LzhChainCheckpoints::Find(std::int64_t position) {
  const std::int64_t index = position >> kFineBits;
  const Boundary* boundary = At(index);
  if (boundary == nullptr || boundary->positions.empty()) return nullptr;
  const auto& positions = boundary->positions;
  // Chains that cross a boundary side by side ask for checkpoints next to each other: a few steps
  // on from the last answer, while the positions asked for go up, before a search.
  const bool onward = index == lastBoundary_ && (lastIndex_ == 0 || positions[lastIndex_ - 1] < position);
  auto at = positions.begin() + static_cast<std::ptrdiff_t>(onward ? lastIndex_ : 0);
  for (int step = 0; step < kStepsBeforeSearch && at != positions.end() && *at < position; ++step) ++at;
  if (at != positions.end() && *at < position) at = std::lower_bound(at, positions.end(), position);
  lastBoundary_ = index;
  lastIndex_ = static_cast<std::size_t>(at - positions.begin());
  if (at == positions.end() || *at != position) return nullptr;
  return &boundary->rests[lastIndex_];
}

void LzhChainCheckpoints::Add(std::vector<Entry>& fresh) {
  lastBoundary_ = -1;
  order_.clear();
  for (std::size_t i = 0; i < fresh.size(); ++i) order_.emplace_back(fresh[i].first, static_cast<std::uint32_t>(i));
  // Chains that step alike cross a boundary in order: then there is nothing to sort.
  if (!std::is_sorted(order_.begin(), order_.end())) std::sort(order_.begin(), order_.end());
  for (std::size_t from = 0; from < order_.size();) {
    const std::int64_t boundary = order_[from].first >> kFineBits;
    std::size_t to = from;
    while (to < order_.size() && (order_[to].first >> kFineBits) == boundary) ++to;
    if (known_.empty()) first_ = boundary;
    if (boundary < first_) {
      known_.insert(known_.begin(), static_cast<std::size_t>(first_ - boundary), Boundary{});
      first_ = boundary;
    }
    if (boundary >= first_ + static_cast<std::int64_t>(known_.size()))
      known_.resize(static_cast<std::size_t>(boundary - first_ + 1));
    Boundary& old = *At(boundary);
    // Merged with what the boundary already holds; an extended header has one rest of chain,
    // whoever walked it, so a position already known is left as it is. The merged vectors are
    // made to measure: with thousands of chains, spare room would cost more than the copies.
    Boundary merged;
    merged.positions.reserve(old.positions.size() + (to - from));
    merged.rests.reserve(old.positions.size() + (to - from));
    std::size_t i = 0;
    for (std::size_t j = from; j < to; ++j) {
      const std::int64_t position = order_[j].first;
      for (; i < old.positions.size() && old.positions[i] < position; ++i) {
        merged.positions.push_back(old.positions[i]);
        merged.rests.push_back(old.rests[i]);
      }
      const bool known = (i < old.positions.size() && old.positions[i] == position) ||
                         (!merged.positions.empty() && merged.positions.back() == position);
      if (known) continue;
      merged.positions.push_back(position);
      merged.rests.push_back(fresh[order_[j].second].second);
    }
    for (; i < old.positions.size(); ++i) {
      merged.positions.push_back(old.positions[i]);
      merged.rests.push_back(old.rests[i]);
    }
    count_ += merged.positions.size() - old.positions.size();
    old = std::move(merged);
    from = to;
  }
  fresh.clear();
}

void LzhChainCheckpoints::ForgetBefore(std::int64_t position) {
  const std::int64_t boundary = position >> kFineBits;
  const auto gone = static_cast<std::size_t>(
      std::clamp<std::int64_t>(boundary - first_, 0, static_cast<std::int64_t>(known_.size())));
  for (std::size_t i = 0; i < gone; ++i) count_ -= known_[i].positions.size();
  known_.erase(known_.begin(), known_.begin() + static_cast<std::ptrdiff_t>(gone));
  first_ += static_cast<std::int64_t>(gone);
  if (known_.empty()) first_ = boundary;
}

}  // namespace velmor
