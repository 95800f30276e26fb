#include "write/read_caching_file.h"

#include <algorithm>
#include <cstring>

namespace velmor {

namespace {

// The part of [position, position + size) that lies in [start, start + length), if any.
bool Overlaps(std::int64_t start, std::size_t length, std::int64_t position, std::size_t size) {
  return position < start + static_cast<std::int64_t>(length) && start < position + static_cast<std::int64_t>(size);
}

}  // namespace

ReadCachingFile::Window* ReadCachingFile::Switch(std::int64_t position, std::size_t size) {
  Window* window = nullptr;
  for (Window& candidate : windows_) {
    if (candidate.Holds(position, size)) {
      window = &candidate;
      break;
    }
  }
  if (window == nullptr) {
    if (position < 0 || size > kWindowSize || position + static_cast<std::int64_t>(size) > fileSize_) {
      return nullptr;  // large, or reaching past the end: the file answers itself
    }
    window = &*std::min_element(windows_.begin(), windows_.end(),
                                [](const Window& a, const Window& b) { return a.lastUse < b.lastUse; });
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(kWindowSize, fileSize_ - position));
    if (window->bytes.size() < length) window->bytes.resize(length);
    window->start = position;
    window->end = position;
    if (!file_.ReadAt(position, std::span(window->bytes).first(length))) return nullptr;
    window->end = position + static_cast<std::int64_t>(length);
  }
  // Uses of one window come in runs, so stamping a window when a run begins orders the
  // windows by their last use as well as stamping every read would.
  window->lastUse = ++uses_;
  lastHit_ = window;
  return window;
}

void ReadCachingFile::Forget(std::int64_t position, std::size_t size) {
  for (Window& window : windows_) {
    if (Overlaps(window.start, window.length(), position, size)) window.end = window.start;
  }
}

void ReadCachingFile::Take(std::int64_t position, std::span<const std::uint8_t> bytes) {
  for (Window& window : windows_) {
    if (!Overlaps(window.start, window.length(), position, bytes.size())) continue;
    const std::int64_t from = std::max(position, window.start);
    const std::int64_t to = std::min(position + static_cast<std::int64_t>(bytes.size()), window.end);
    std::memcpy(window.bytes.data() + (from - window.start), bytes.data() + (from - position),
                static_cast<std::size_t>(to - from));
  }
}

FileStatus ReadCachingFile::ReadAt(std::int64_t position, std::span<std::uint8_t> into) {
  if (into.empty()) return file_.ReadAt(position, into);  // no bytes to copy from a window
  const Window* window = lastHit_;
  if (!window->Holds(position, into.size())) {
    window = Switch(position, into.size());
    if (window == nullptr) return file_.ReadAt(position, into);  // the file's own answer
  }
  std::memcpy(into.data(), window->bytes.data() + (position - window->start), into.size());
  return Done{};
}

FileStatus ReadCachingFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  const FileStatus written = file_.WriteAt(position, bytes);
  if (written) {
    Take(position, bytes);
  } else {
    Forget(position, bytes.size());  // a failed write may have changed part of its range
  }
  return written;
}

std::vector<FileStatus> ReadCachingFile::WriteEach(std::span<const PositionedWrite> writes) {
  std::vector<FileStatus> outcomes = file_.WriteEach(writes);
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (outcomes[i]) {
      Take(writes[i].position, writes[i].bytes);
    } else {
      Forget(writes[i].position, writes[i].bytes.size());
    }
  }
  return outcomes;
}

FileStatus ReadCachingFile::Seek(std::int64_t position) {
  streamPosition_ = position;
  return file_.Seek(position);
}

FileStatus ReadCachingFile::Read(std::span<std::uint8_t> into) {
  const FileStatus read = file_.Read(into);
  if (read) streamPosition_ += static_cast<std::int64_t>(into.size());
  return read;
}

FileStatus ReadCachingFile::Write(std::span<const std::uint8_t> bytes) {
  const FileStatus written = file_.Write(bytes);
  if (written) {
    Take(streamPosition_, bytes);
    streamPosition_ += static_cast<std::int64_t>(bytes.size());
  } else {
    Forget(streamPosition_, bytes.size());
  }
  return written;
}

}  // namespace velmor
