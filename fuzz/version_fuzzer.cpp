// The version reader on hostile bytes: a file's bytes searched for a version block (PE resource
// tree or ELF section), and the bytes themselves read as a block. Beyond what the sanitizers
// catch, a block found is at most 65,535 bytes and starts with a root that fits it, and every
// value found lies inside the block it came from.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/byte_order.h"
#include "fuzz_check.h"
#include "version/version_file.h"
#include "version/version_resource.h"

namespace velmor::fuzz {
namespace {

constexpr std::string_view kPaths[] = {
    "\\",
    "\\VarFileInfo\\Translation",
    "\\StringFileInfo\\041103A4\\ProductVersion",
    "\\StringFileInfo\\041103A4\\LegalCopyright",
    "\\StringFileInfo\\040904B0\\ProductVersion",
};

void QueryAll(std::span<const std::uint8_t> block) {
  for (std::string_view path : kPaths) {
    const auto value = QueryVersionValue(block, path);
    if (!value) continue;
    VELMOR_FUZZ_CHECK(value->bytes.empty() ||
                      (value->bytes.data() >= block.data() &&
                       value->bytes.data() + value->bytes.size() <= block.data() + block.size()));
    if (value->type == kVersionTextValue) (void)VersionText(*value);
    for (const VersionTranslation& translation : VersionTranslations(value->bytes)) {
      const auto table = QueryVersionValue(block, "\\StringFileInfo\\" + TranslationKey(translation) + "\\ProductName");
      if (table) (void)VersionText(*table);
    }
  }
}

}  // namespace
}  // namespace velmor::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmor;
  const std::span<const std::uint8_t> bytes(data, size);
  MemoryVersionSource source(bytes);
  const auto block = FindVersionBlock(source);
  if (block) {
    VELMOR_FUZZ_CHECK(block->size() <= kMaxVersionBlockSize);
    VELMOR_FUZZ_CHECK(block->size() >= 6 && le::Load16(block->data()) == block->size());
    fuzz::QueryAll(*block);
  }
  fuzz::QueryAll(bytes);
  return 0;
}
