#include "scan/crafted_lzh/lzh_chain_checkpoints.h"

#include <algorithm>

namespace velmor {

LzhChainCheckpoints::Boundary* LzhChainCheckpoints::At(std::int64_t boundary) {
  const std::int64_t slot = boundary - first_;
  return slot >= 0 && slot < static_cast<std::int64_t>(known_.size()) ? &known_[static_cast<std::size_t>(slot)]
                                                                      : nullptr;
}

const LzhChainSuffix* LzhChainCheckpoints::Find(std::int64_t position) {
  const Boundary* boundary = At(position >> kFineBits);
  if (boundary == nullptr || boundary->positions.empty()) return nullptr;
  const auto& positions = boundary->positions;
  const auto at = std::lower_bound(positions.begin(), positions.end(), position);
  if (at == positions.end() || *at != position) return nullptr;
  return &boundary->rests[static_cast<std::size_t>(at - positions.begin())];
}

void LzhChainCheckpoints::Add(std::vector<Entry>& fresh) {
  order_.clear();
  for (std::size_t i = 0; i < fresh.size(); ++i) order_.emplace_back(fresh[i].first, static_cast<std::uint32_t>(i));
  std::sort(order_.begin(), order_.end());
  for (std::size_t from = 0; from < order_.size();) {
    const std::int64_t boundary = order_[from].first >> kFineBits;
    std::size_t to = from;
    while (to < order_.size() && (order_[to].first >> kFineBits) == boundary) ++to;
    if (known_.empty()) first_ = boundary;
    while (boundary < first_) {
      known_.emplace_front();
      --first_;
    }
    while (boundary >= first_ + static_cast<std::int64_t>(known_.size())) known_.emplace_back();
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
  while (!known_.empty() && first_ < boundary) {
    count_ -= known_.front().positions.size();
    known_.pop_front();
    ++first_;
  }
  if (known_.empty()) first_ = boundary;
}

}  // namespace velmor
