#include "scan/crafted_lzh/lzh_chain_sweep.h"

#include <algorithm>
#include <bit>

#include "core/lzh_layout.h"
#include "core/lzh_size_rules.h"

namespace velmor {

namespace {

constexpr std::int64_t kMask = 65535;

LzhNameLink Later(const LzhNameLink& later, const LzhNameLink& earlier, std::int64_t from) {
  return later.position >= from ? later : earlier;
}

}  // namespace

void LzhChainSweep::Put(std::int32_t walk, std::int64_t position) {
  const auto i = static_cast<std::size_t>(position & kMask);
  nextInBucket_[static_cast<std::size_t>(walk)] = buckets_[i];
  buckets_[i] = walk;
  occupied_[i / 64] |= std::uint64_t{1} << (i % 64);
}

std::int64_t LzhChainSweep::NextOccupied(std::int64_t from) const {
  const auto first = static_cast<std::size_t>(from & kMask);
  std::size_t word = first / 64;
  std::uint64_t bits = occupied_[word] & (~std::uint64_t{0} << (first % 64));
  for (std::size_t scanned = 0;; ++scanned) {
    if (bits != 0) {
      const std::size_t i = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      return from + static_cast<std::int64_t>((i - first) & static_cast<std::size_t>(kMask));
    }
    word = (word + 1) % occupied_.size();
    bits = occupied_[word];
    if (scanned > occupied_.size()) return -1;  // nothing in flight
  }
}

void LzhChainSweep::Finish(std::int32_t walk, const LzhChainSuffix& rest) {
  walks_[static_cast<std::size_t>(walk)].rest = static_cast<std::int32_t>(rests_.size());
  rests_.push_back(rest);
}

LzhChainSuffix LzhChainSweep::Resolve(std::int32_t walk) {
  // Up the joins to a walk that finished or whose suffix is kept, then back down: each walk takes
  // the names of the walk it joined when they lie at or after where it joined, else keeps its
  // own. Suffixes are kept only for walks that others joined: the others are asked once.
  auto kept = [&](std::int32_t w) { return walks_[static_cast<std::size_t>(w)].kept; };
  const Walk& asked = walks_[static_cast<std::size_t>(walk)];
  if (asked.kept >= 0) return kept_[static_cast<std::size_t>(asked.kept)];
  if (!asked.joinedBy && asked.joined >= 0 && kept(asked.joined) >= 0) {
    // The usual case: a candidate's chain joined one whose suffix is known.
    LzhChainSuffix suffix = kept_[static_cast<std::size_t>(kept(asked.joined))];
    suffix.lastName = Later(suffix.lastName, asked.name, asked.joinedAt);
    suffix.lastDirectory = Later(suffix.lastDirectory, asked.directory, asked.joinedAt);
    return suffix;
  }
  pending_.clear();
  for (std::int32_t w = walk; w >= 0 && kept(w) < 0; w = walks_[static_cast<std::size_t>(w)].joined)
    pending_.push_back(w);
  LzhChainSuffix suffix;
  const Walk& top = walks_[static_cast<std::size_t>(pending_.back())];
  if (top.joined >= 0) suffix = kept_[static_cast<std::size_t>(kept(top.joined))];
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    Walk& own = walks_[static_cast<std::size_t>(*it)];
    std::int64_t from = 0;
    if (own.joined < 0) {
      suffix = rests_[static_cast<std::size_t>(own.rest)];  // names here come from a checkpoint
    } else {
      from = own.joinedAt;
    }
    suffix.lastName = Later(suffix.lastName, own.name, from);
    suffix.lastDirectory = Later(suffix.lastDirectory, own.directory, from);
    if (own.joinedBy) {
      own.kept = static_cast<std::int32_t>(kept_.size());
      kept_.push_back(suffix);
    }
  }
  return suffix;
}

void LzhChainSweep::Run(ForwardBytes& bytes, const std::vector<std::int64_t>& starts, LzhChainCheckpoints& checkpoints,
                        std::int64_t nearest) {
  const std::size_t count = starts.size();
  walks_.assign(count, Walk{});
  nextInBucket_.assign(count, -1);
  rests_.clear();
  kept_.clear();
  crossings_.clear();
  if (buckets_.empty()) buckets_.assign(kBuckets, -1);
  // The starts come nearly in order (each a base header after its candidate): insertion sort.
  order_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    order_.emplace_back(starts[i], static_cast<std::int32_t>(i));
    for (std::size_t j = order_.size() - 1; j > 0 && order_[j - 1].first > order_[j].first; --j) {
      std::swap(order_[j - 1], order_[j]);
    }
  }

  std::size_t started = 0;
  std::size_t inFlight = 0;
  std::int64_t at = count > 0 ? order_[0].first : 0;
  for (;;) {
    // Walks join the pass before it reaches their first extended header.
    while (started < count && order_[started].first <= at + kMask) {
      Put(order_[started].second, order_[started].first);
      ++started;
      ++inFlight;
    }
    if (inFlight == 0) {
      if (started == count) break;
      at = order_[started].first;
      continue;
    }
    at = NextOccupied(at);
    const auto bucket = static_cast<std::size_t>(at & kMask);
    // Walks that meet here go on as the one put here first (the last in the bucket).
    std::int32_t walk = buckets_[bucket];
    while (nextInBucket_[static_cast<std::size_t>(walk)] >= 0) walk = nextInBucket_[static_cast<std::size_t>(walk)];
    for (std::int32_t other = buckets_[bucket]; other != walk; other = nextInBucket_[static_cast<std::size_t>(other)]) {
      Walk& joining = walks_[static_cast<std::size_t>(other)];
      joining.joined = walk;
      joining.joinedAt = at;
      walks_[static_cast<std::size_t>(walk)].joinedBy = true;
      --inFlight;
    }
    buckets_[bucket] = -1;
    occupied_[bucket / 64] &= ~(std::uint64_t{1} << (bucket % 64));
    Walk& w = walks_[static_cast<std::size_t>(walk)];

    bytes.Cover(at - static_cast<std::int64_t>(kLzhNextSizeWidth), at + 2);
    const std::uint16_t size = bytes.Load16(at - static_cast<std::int64_t>(kLzhNextSizeWidth));
    const LzhChainStep step = StepLzhChain(size, [&] { return std::array{bytes.At(at), bytes.At(at + 1)}; });
    if (step.kind != LzhChainStep::Kind::Link) {
      LzhChainSuffix rest;
      rest.fails = step.kind == LzhChainStep::Kind::TooShort;
      rest.failsAt = at;
      rest.end = at;
      Finish(walk, rest);
      --inFlight;
      continue;
    }
    if (step.type == kLzhExtendedName || step.type == kLzhExtendedDirectory) {
      (step.type == kLzhExtendedName ? w.name : w.directory) = LzhNameLink{at, size, step.emptyName};
    }
    const std::int64_t next = at + size;
    if (LzhChainCheckpoints::CrossesFine(at, next)) {
      if (const LzhChainSuffix* known = checkpoints.Find(next)) {
        Finish(walk, *known);
        --inFlight;
        continue;
      }
      if (checkpoints.Keeps(at, next, nearest, crossings_.size())) crossings_.emplace_back(walk, next);
    }
    Put(walk, next);
  }

  // The rest of a chain from a boundary: its names count only from there on. Handed over a
  // boundary at a time, so that only one boundary's worth is held twice. The crossings come
  // grouped by boundary already: the pass goes forward and a step is shorter than 64 KiB, so all
  // steps over one boundary come before any over the next; the store sorts each group.
  std::vector<LzhChainCheckpoints::Entry> fresh;
  for (std::size_t i = 0; i < crossings_.size(); ++i) {
    const auto [walk, position] = crossings_[i];
    LzhChainSuffix rest = Resolve(walk);
    rest.lastName = Later(rest.lastName, LzhNameLink{}, position);
    rest.lastDirectory = Later(rest.lastDirectory, LzhNameLink{}, position);
    fresh.emplace_back(position, rest);
    const bool last = i + 1 == crossings_.size() || (crossings_[i + 1].second >> LzhChainCheckpoints::kFineBits) !=
                                                        (position >> LzhChainCheckpoints::kFineBits);
    if (last) checkpoints.Add(fresh);
  }
}

}  // namespace velmor
