#include "write/entry_rewrite.h"

#include <algorithm>

namespace velmor {

PatchBytes& PatchBytes::operator=(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kInlineSize) {
    // Bytes of this very patch are copied before the old buffer goes.
    auto heap = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), heap.get());
    heap_ = std::move(heap);
  } else {
    std::copy(bytes.begin(), bytes.end(), inline_.begin());
  }
  size_ = bytes.size();
  return *this;
}

EntryResult ApplyEntryRewrite(ArchiveFile& file, const EntryRewrite& rewrite) {
  const auto& patches = rewrite.patches;
  for (std::size_t i = 0; i < patches.size(); ++i) {
    const FileStatus written = file.WriteAt(patches[i].position, patches[i].replacement);
    if (written) continue;
    // The failed write may have changed part of its run, so it is put back too.
    for (std::size_t j = i + 1; j-- > 0;) {
      const FileStatus restored = file.WriteAt(patches[j].position, patches[j].original);
      if (!restored) {
        return Failure{EntryError{EntryWriteError::HalfWritten, rewrite.headerPos, restored.error()}};
      }
    }
    return Failure{EntryError{EntryWriteError::IoFailed, rewrite.headerPos, written.error()}};
  }
  return rewrite.storedTime;
}

}  // namespace velmor
