#include "core/lzh_layout.h"

#include <algorithm>

namespace velmor {

static_assert(std::all_of(kLzhMethodIds.begin(), kLzhMethodIds.end(),
                          [](const auto& id) {
                            return id[0] == '-' && id[1] == 'l' && id[4] == '-' && (id[2] == 'h' || id[2] == 'z');
                          }),
              "the test below compares only the two middle bytes of an id that is \"-lh.-\" or \"-lz.-\"");

bool IsListedLzhMethodId(std::span<const std::uint8_t> header) {
  if (header.size() < kLzhMethodIdOffset + kLzhMethodIdSize) return false;
  const auto* id = reinterpret_cast<const char*>(header.data() + kLzhMethodIdOffset);
  // Every listed id is "-lh", "-lz", a byte and "-": a crafted file may hold a candidate every
  // two bytes, so this runs without a call per id.
  if (id[0] != '-' || id[1] != 'l' || id[4] != '-' || (id[2] != 'h' && id[2] != 'z')) return false;
  return std::any_of(kLzhMethodIds.begin(), kLzhMethodIds.end(),
                     [id](const auto& listed) { return listed[2] == id[2] && listed[3] == id[3]; });
}

}  // namespace velmor
