#include "scan/crafted_lzh/lzh_level1_chains.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "core/byte_order.h"
#include "core/lzh_layout.h"
#include "core/lzh_size_rules.h"

namespace velmor {

namespace {

constexpr std::size_t kLongestBaseHeader = 255 + kLzhBytesBeforeH;

}  // namespace

bool LzhLevel1Chains::WalkDirectly(LzhHeaderSource& source, std::int64_t origin, std::size_t first,
                                   LzhChainSuffix& suffix) {
  return Walk(source, origin, first, suffix, kDirectHeaders, kDirectSpan);
}

void LzhLevel1Chains::WalkToTheEnd(LzhHeaderSource& source, std::int64_t origin, std::size_t first,
                                   LzhChainSuffix& suffix) {
  suffix = LzhChainSuffix{};
  Walk(source, origin, first, suffix, -1, -1);
}

bool LzhLevel1Chains::Walk(LzhHeaderSource& source, std::int64_t origin, std::size_t first, LzhChainSuffix& suffix,
                           int maxHeaders, std::int64_t maxSpan) {
  std::size_t at = first;
  std::size_t size = le::Load16(TwoBytes(source, first - kLzhNextSizeWidth).data());
  for (int headers = 0;; ++headers) {
    const std::int64_t position = origin + static_cast<std::int64_t>(at);
    const LzhChainStep step = StepLzhChain(static_cast<std::uint16_t>(size), [&] { return TwoBytes(source, at); });
    if (step.kind != LzhChainStep::Kind::Link) {
      suffix.fails = step.kind == LzhChainStep::Kind::TooShort;
      suffix.failsAt = position;
      suffix.end = position;
      return true;
    }
    if (headers == maxHeaders || (maxSpan >= 0 && static_cast<std::int64_t>(at + size - first) > maxSpan)) return false;
    if (step.type == kLzhExtendedName || step.type == kLzhExtendedDirectory) {
      (step.type == kLzhExtendedName ? suffix.lastName : suffix.lastDirectory) =
          LzhNameLink{position, static_cast<std::uint16_t>(size), step.emptyName};
    }
    at += size;
    size = le::Load16(TwoBytes(source, at - kLzhNextSizeWidth).data());
  }
}

std::int64_t LzhLevel1Chains::FindCandidates(std::int64_t from, std::int64_t to, std::vector<std::int64_t>& positions,
                                             std::vector<std::int64_t>& starts) {
  // A listed method id and level 1: every candidate whose chain the header reader walks (it also
  // checks the base header's size and checksum first, and never asks for the others).
  for (std::int64_t at = from; at < to;) {
    bytes_.Cover(at, std::min(to, at + ForwardBytes::kPiece) + static_cast<std::int64_t>(kLongestBaseHeader));
    const std::int64_t pieceEnd = std::min(to, bytes_.End() - static_cast<std::int64_t>(kLongestBaseHeader));
    for (; at < pieceEnd; ++at) {
      // The "-" of the mark, 2 bytes into a candidate.
      const std::uint8_t* mark = bytes_.Data(at + static_cast<std::int64_t>(kLzhMarkOffset));
      const void* dash = std::memchr(mark, '-', static_cast<std::size_t>(pieceEnd - at));
      if (dash == nullptr) {
        at = pieceEnd;
        break;
      }
      at += static_cast<const std::uint8_t*>(dash) - mark;
      if (at >= pieceEnd) break;
      const std::span<const std::uint8_t> header(bytes_.Data(at), kLongestBaseHeader);
      if (header[kLzhMarkOffset + 1] != 'l' || header[kLzhLevelOffset] != 1 || !IsListedLzhMethodId(header)) continue;
      const std::size_t baseSize = header[kLzhSizeOffset] + kLzhBytesBeforeH;
      if (baseSize < kLzhNameOffset) continue;  // no room for the first size where the chain starts
      positions.push_back(at);
      starts.push_back(at + static_cast<std::int64_t>(baseSize));
      if (positions.size() == kMostCandidates) return at + 1;
    }
  }
  return to;
}

void LzhLevel1Chains::WalkWindow(LzhHeaderSource& source, std::int64_t origin) {
  // Each window is twice as large as the last, up to a number of candidates: where long chains
  // start far apart, the windows soon take in all that are left, for one pass, instead of a pass
  // over the rest of the file for each.
  if (windowEnd_ >= 0) window_ = std::min(window_ * 2, kLargestWindow);
  windowStart_ = origin;
  bytes_.Begin(source, origin);
  positions_.clear();
  starts_.clear();
  // No candidate lies past the end of the file; without its size, the window stays small.
  const auto fileSize = source.FileSize();
  const std::int64_t searchTo =
      fileSize ? std::min(origin + window_, std::max(*fileSize, origin + 1)) : origin + std::min(window_, kFirstWindow);
  windowEnd_ = FindCandidates(origin, searchTo, positions_, starts_);

  // The next windows start where this one ends: checkpoints are spaced by their distance from there.
  sweep_.Run(bytes_, starts_, checkpoints_, windowEnd_);
  next_ = 0;
}

LzhChainSuffix LzhLevel1Chains::Chain(LzhHeaderSource& source, std::int64_t origin, std::size_t first) {
  if ((origin >> LzhChainCheckpoints::kFineBits) != forgotten_) {
    forgotten_ = origin >> LzhChainCheckpoints::kFineBits;
    checkpoints_.ForgetBefore(origin);
  }
  // The window's candidate at `origin`, if any: the scan asks in file order, so its index is at or
  // after the last one asked for.
  auto known = [&]() -> std::optional<std::size_t> {
    if (origin < windowStart_ || origin >= windowEnd_) return std::nullopt;
    if (next_ > 0 && positions_[next_ - 1] >= origin) next_ = 0;
    while (next_ < positions_.size() && positions_[next_] < origin) ++next_;
    if (next_ < positions_.size() && positions_[next_] == origin) return next_++;
    return std::nullopt;
  };
  if (const auto index = known()) return sweep_.Suffix(*index);
  LzhChainSuffix suffix;
  if (WalkDirectly(source, origin, first, suffix)) return suffix;
  WalkWindow(source, origin);
  if (const auto index = known()) return sweep_.Suffix(*index);
  // The window's search takes in every candidate that passes the reader's checks, unless the file
  // changed under the scan: then the chain is walked as it stands now.
  WalkToTheEnd(source, origin, first, suffix);
  return suffix;
}

}  // namespace velmor
