#pragma once
// Serves the scanner's 4000-byte chunks and its header reads from two read-ahead windows,
// so that a step costs no system call: a large one that follows the scan position and a
// smaller one for reads elsewhere (a ZIP local header far back, an LZH header that begins
// just before the chunk). What the caller sees is exactly the bytes at the offsets asked for.
// The large window, refilled where it last ended, reads twice as much as before, up to its
// size; refilled past a gap (the scan jumped over an entry's data) it reads a small piece
// again, so that an archive of large entries is read at its headers only, as lhasa reads it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "scan/byte_source.h"

namespace velmor {

class ChunkReader {
 public:
  static constexpr std::size_t kDefaultAheadSize = std::size_t{1} << 20;
  // Holds a whole LZH level-2 header (up to 65535 bytes) in one piece.
  static constexpr std::size_t kDefaultSideSize = std::size_t{64} << 10;
  // What a refill after a gap reads: a chunk and the header that begins it, as a rule.
  static constexpr std::size_t kFirstReadSize = std::size_t{4} << 10;

  explicit ChunkReader(ByteSource& source, std::size_t aheadSize = kDefaultAheadSize,
                       std::size_t sideSize = kDefaultSideSize);

  // Up to `length` bytes at `offset` (length at most the ahead size): fewer only where the
  // source ends. Valid until the next call.
  std::span<const std::uint8_t> Chunk(std::int64_t offset, std::size_t length);
  // The bytes at `offset` up to the end of the ahead window: at least `length` of them
  // unless the source ends first. Valid until the next call.
  std::span<const std::uint8_t> BytesAhead(std::int64_t offset, std::size_t length);

  // Copies the bytes at `offset` (not negative) into `out`; what lies past the end of the
  // source is zero. Returns how many bytes the source had.
  std::size_t Read(std::int64_t offset, std::span<std::uint8_t> out);
  // The `length` bytes at `offset` when the ahead window holds them all, without a copy or a
  // read; else empty. Valid until the next call.
  std::span<const std::uint8_t> Peek(std::int64_t offset, std::size_t length) const;

  std::int64_t SourceSize() const { return source_.Size(); }
  // True once bytes were asked for (Chunk, BytesAhead, Read) at or past a read of the
  // source that failed: what was served there may be zeros, not the file's bytes.
  bool AskedPastFailure() const { return source_.Failed() && source_.Failed()->position < askedEnd_; }

 private:
  struct Window {
    Window(std::size_t size, std::size_t firstRead)
        : bytes(std::make_unique_for_overwrite<std::uint8_t[]>(size)), capacity(size), firstReadSize(firstRead) {}
    // Left uninitialised: a scan of a small file touches only the pages it reads into.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity;
    std::size_t firstReadSize;  // read after a gap
    std::int64_t start = 0;
    std::size_t valid = 0;
    std::size_t readSize = 0;  // of the last refill
    bool reachesEnd = false;   // the source ended inside this window

    // How many of the bytes at [offset, offset + length) this window holds when it can
    // answer for all of them (a part past the source's end needs no bytes), else -1.
    std::int64_t Answerable(std::int64_t offset, std::size_t length) const;
    // Refills from `offset` with at least `length` bytes (at most the capacity).
    void Fill(ByteSource& source, std::int64_t offset, std::size_t length);
  };

  ByteSource& source_;
  std::int64_t askedEnd_ = 0;  // one past the furthest byte asked for
  Window ahead_;
  Window side_;
};

}  // namespace velmor
