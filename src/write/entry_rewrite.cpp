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

}  // namespace velmor
