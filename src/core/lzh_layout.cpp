#include "core/lzh_layout.h"

#include <algorithm>
#include <cstring>

namespace velmor {

bool IsListedLzhMethodId(std::span<const std::uint8_t> header) {
  if (header.size() < kLzhMethodIdOffset + kLzhMethodIdSize) return false;
  const auto* id = reinterpret_cast<const char*>(header.data() + kLzhMethodIdOffset);
  return std::any_of(kLzhMethodIds.begin(), kLzhMethodIds.end(),
                     [id](const auto& listed) { return std::memcmp(listed.data(), id, kLzhMethodIdSize) == 0; });
}

}  // namespace velmor
