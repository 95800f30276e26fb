/*
 * Seek, Read and Write share one position, which reads and writes advance by the bytes they moved.
 */
#include "memory_archive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fuzz_check.h"

namespace velmor::fuzz {

FileStatus FuzzArchiveFile::Seek(std::int64_t position) {
  if (position < 0) return Failure{FileFailure{FileOp::Seek, EINVAL}};
  position_ = position;
  return Done{};
}

FileStatus FuzzArchiveFile::Read(std::span<std::uint8_t> into) {
  const auto size = static_cast<std::int64_t>(bytes_.size());
  // Seek accepts positions past the end, hence the clamp to zero. With 10 bytes, position 8 and 4
  // wanted, 2 are copied, position_ becomes 10 and the read fails.
  const std::int64_t available = position_ < size ? size - position_ : 0;
  const auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(into.size())));
  if (count > 0) std::memcpy(into.data(), bytes_.data() + position_, count);
  position_ += static_cast<std::int64_t>(count);
  if (count < into.size()) return Failure{FileFailure{FileOp::Read, 0}};
  return Done{};
}

FileStatus FuzzArchiveFile::Write(std::span<const std::uint8_t> bytes) {
  // Even an empty write aborts here when position_ already lies past the end.
  VELMOR_FUZZ_CHECK(position_ + static_cast<std::int64_t>(bytes.size()) <= static_cast<std::int64_t>(bytes_.size()));
  if (!bytes.empty()) std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
  position_ += static_cast<std::int64_t>(bytes.size());
  return Done{};
}

}  // namespace velmor::fuzz
