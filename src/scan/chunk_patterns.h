#pragma once
// The four byte patterns the scanner looks for in a chunk, and a finder that remembers
// what it has already searched: the chunks of consecutive steps overlap (a step often
// moves on by one central record), so a search runs on past the chunk through the bytes at
// hand and answers the following chunks from what it found, instead of searching each
// 4000-byte chunk again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmor {

enum class ScanPattern {
  LzhMark,          // "-l": bytes 2 and 3 of every LZH method id
  PkPair,           // "PK", signature or not
  LocalSignature,   // "PK" 03 04
  CentralSignature  // "PK" 01 02
};

class PatternFinder {
 public:
  // File offset of the first occurrence of `pattern` lying wholly inside the chunk of
  // `chunkLength` bytes at `chunkStart`, or nullopt. `bytesAhead` are the bytes at hand
  // from `chunkStart` on: at least the chunk, more where they let the search run ahead.
  std::optional<std::int64_t> First(ScanPattern pattern, std::int64_t chunkStart, std::size_t chunkLength,
                                    std::span<const std::uint8_t> bytesAhead);

 private:
  // What a search found: the first occurrence at or after `from`, or none starting before
  // `searchedTo`.
  struct Known {
    std::int64_t from = -1;
    std::int64_t searchedTo = -1;
    std::optional<std::int64_t> found;
  };
  bool Answers(const Known& known, std::int64_t chunkStart, std::int64_t chunkEnd) const;
  // Notes the marks in the bytes from `position` on (a mark starts them).
  void RememberMarksFrom(std::int64_t position, std::span<const std::uint8_t> bytes);
  // The three patterns that begin with "PK" share one pass, which stops at the first
  // `target` and notes the others it meets before it.
  void SearchPkFamily(ScanPattern target, std::int64_t chunkStart, std::int64_t chunkEnd,
                      std::span<const std::uint8_t> bytesAhead);

  std::array<Known, 4> known_{};
  // Every "-l" mark in the 64 positions from the last mark a search found (bit i: a mark at
  // markMaskBase_ + i), for the next chunks where marks stand close together: a crafted file can
  // hold one every 2 bytes, each a step of its own.
  std::int64_t markMaskBase_ = 0;
  std::int64_t markMaskLength_ = 0;
  std::uint64_t markMask_ = 0;
};

// The first occurrence in `bytes` as a 0-based index, or nullopt: the plain search.
std::optional<std::size_t> FindPattern(ScanPattern pattern, std::span<const std::uint8_t> bytes);

}  // namespace velmor
