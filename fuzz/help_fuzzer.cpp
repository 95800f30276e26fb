// The parsers of the formats inside a compiled help file on hostile bytes. The first byte picks
// the parser; the context map and the pop-ups take two inputs, split where the next two bytes
// say. Beyond what the sanitizers catch: every context entry comes from a pair inside the count
// and the bytes, every sitemap depth lies in the bounded range, and a pop-up found for a number
// is one of the parsed texts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.h"
#include "help/chm_formats.h"

namespace velmor::fuzz {
namespace {

struct Split {
  std::span<const std::uint8_t> first, second;
};

Split SplitInput(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return {bytes, {}};
  const std::size_t at = std::min<std::size_t>(bytes[0] | (bytes[1] << 8), bytes.size() - 2);
  return {bytes.subspan(2, at), bytes.subspan(2 + at)};
}

std::string_view Text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void System(std::span<const std::uint8_t> bytes) {
  const auto info = help::ParseSystem(bytes);
  VELMOR_FUZZ_CHECK(info.has_value() == (bytes.size() >= 4));
  if (info) VELMOR_FUZZ_CHECK(info->title.size() < bytes.size() && info->defaultTopic.size() < bytes.size());
}

void ContextMap(std::span<const std::uint8_t> bytes) {
  const Split split = SplitInput(bytes);
  const auto entries = help::ParseContextMap(split.first, split.second);
  VELMOR_FUZZ_CHECK(entries.size() <= split.first.size() / 8);
  // A string may run to the end of /#STRINGS unterminated, never past it.
  for (const auto& entry : entries) VELMOR_FUZZ_CHECK(entry.path.size() <= split.second.size());
  std::vector<std::string> objects = {"/index.html", "/a/b.html"};
  for (const auto& entry : entries) {
    const std::string match = help::MatchStoredPath(entry.path, objects);
    VELMOR_FUZZ_CHECK(match.empty() || std::find(objects.begin(), objects.end(), match) != objects.end());
  }
}

void Sitemap(std::span<const std::uint8_t> bytes) {
  for (const auto& entry : help::ParseSitemap(Text(bytes))) {
    VELMOR_FUZZ_CHECK(entry.depth >= 0 && entry.depth <= 64);
    VELMOR_FUZZ_CHECK(entry.name.size() <= bytes.size() && entry.local.size() <= bytes.size());
  }
  VELMOR_FUZZ_CHECK(help::HtmlCharset(Text(bytes)).size() <= bytes.size());
}

void Popups(std::span<const std::uint8_t> bytes) {
  const Split split = SplitInput(bytes);
  const auto popups = help::ParsePopups(Text(split.first));
  const auto defines = help::ParseDefines(Text(split.second));
  VELMOR_FUZZ_CHECK(popups.size() <= split.first.size() / 6);
  for (std::uint32_t number : {0u, 1u, 100u, 300u, 0xFFFFFFFFu}) {
    if (const auto found = help::FindPopup(popups, defines, number))
      VELMOR_FUZZ_CHECK(std::any_of(popups.begin(), popups.end(), [&](const auto& p) { return p.text == *found; }));
  }
  for (const auto& define : defines) VELMOR_FUZZ_CHECK(!define.name.empty());
}

}  // namespace
}  // namespace velmor::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      velmor::fuzz::System(rest);
      break;
    case 1:
      velmor::fuzz::ContextMap(rest);
      break;
    case 2:
      velmor::fuzz::Sitemap(rest);
      break;
    default:
      velmor::fuzz::Popups(rest);
      break;
  }
  return 0;
}
