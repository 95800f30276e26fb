/*
 * Answers byte requests from two buffers over one source, reading the source only when the buffer
 * consulted cannot answer in full or a request is too large to buffer. On a miss the window is
 * refilled at the requested offset and asked again. Chunk and BytesAhead move the ahead window,
 * while Read only looks into it and refills the side window, so a stray header read leaves the
 * scan's read-ahead in place.
 */
#include "scan/chunk_reader.h"

#include <algorithm>
#include <cstring>

namespace velmor {

std::int64_t ChunkReader::Window::Answerable(std::int64_t offset, std::size_t length) const {
  if (valid == 0 && !reachesEnd) return -1;
  const std::int64_t end = start + static_cast<std::int64_t>(valid);
  if (offset < start) return -1;
  if (offset + static_cast<std::int64_t>(length) <= end) return static_cast<std::int64_t>(length);
  // With start 1000, valid 50 and the end reached, 20 bytes at 1040 give 10, and any request at
  // 1100 gives 0 rather than a miss.
  if (reachesEnd) return std::max<std::int64_t>(0, end - offset);
  return -1;
}

void ChunkReader::Window::Fill(ByteSource& source, std::int64_t offset, std::size_t length) {
  const bool followsOn = readSize > 0 && offset >= start && offset <= start + static_cast<std::int64_t>(valid);
  // With the default sizes the ahead window reads 4 KiB, 8 KiB and so on up to 1 MiB; the side
  // window's first read equals its capacity, so it always fills whole.
  readSize = followsOn ? std::min(capacity, readSize * 2) : std::min(capacity, firstReadSize);
  readSize = std::max(readSize, std::min(length, capacity));
  start = offset;
  valid = source.ReadAt(offset, std::span(bytes.get(), readSize));
  reachesEnd = valid < readSize;
}

ChunkReader::ChunkReader(ByteSource& source, std::size_t aheadSize, std::size_t sideSize)
    : source_(source), ahead_(aheadSize, kFirstReadSize), side_(sideSize, sideSize) {}

std::span<const std::uint8_t> ChunkReader::Chunk(std::int64_t offset, std::size_t length) {
  // A longer request could still be unanswerable after the refill, and the -1 would become a huge
  // span size.
  length = std::min(length, ahead_.capacity);
  if (offset < 0) return {};
  // Raised even when the window answers, because AskedPastFailure compares it with the failure
  // position.
  askedEnd_ = std::max(askedEnd_, offset + static_cast<std::int64_t>(length));
  std::int64_t count = ahead_.Answerable(offset, length);
  if (count < 0) {
    ahead_.Fill(source_, offset, length);
    count = ahead_.Answerable(offset, length);
  }
  return std::span<const std::uint8_t>(ahead_.bytes.get() + (offset - ahead_.start), static_cast<std::size_t>(count));
}

std::span<const std::uint8_t> ChunkReader::BytesAhead(std::int64_t offset, std::size_t length) {
  const std::span<const std::uint8_t> chunk = Chunk(offset, length);
  if (chunk.empty()) return chunk;
  const auto from = static_cast<std::size_t>(offset - ahead_.start);
  return std::span<const std::uint8_t>(ahead_.bytes.get() + from, ahead_.valid - from);
}

std::span<const std::uint8_t> ChunkReader::Peek(std::int64_t offset, std::size_t length) const {
  if (offset < ahead_.start) return {};
  const auto from = static_cast<std::uint64_t>(offset - ahead_.start);
  // Testing `from` first keeps the unsigned subtraction from wrapping.
  if (from > ahead_.valid || length > ahead_.valid - from) return {};
  return std::span<const std::uint8_t>(ahead_.bytes.get() + from, length);
}

std::size_t ChunkReader::Read(std::int64_t offset, std::span<std::uint8_t> out) {
  std::size_t got = 0;
  if (offset >= 0) {
    askedEnd_ = std::max(askedEnd_, offset + static_cast<std::int64_t>(out.size()));
    Window* window = nullptr;
    std::int64_t count = ahead_.Answerable(offset, out.size());
    if (count >= 0) {
      window = &ahead_;
    } else if (out.size() > side_.capacity) {
      got = source_.ReadAt(offset, out);  // larger than a window: straight from the source
    } else {
      count = side_.Answerable(offset, out.size());
      if (count < 0) {
        side_.Fill(source_, offset, out.size());
        count = side_.Answerable(offset, out.size());
      }
      window = &side_;
    }
    if (window != nullptr) {
      got = static_cast<std::size_t>(count);
      if (got > 0) std::memcpy(out.data(), window->bytes.get() + (offset - window->start), got);
    }
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::uint8_t{0});
  return got;
}

}  // namespace velmor
