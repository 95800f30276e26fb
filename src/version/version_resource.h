#pragma once
// The standard Windows version-information layout (VS_VERSIONINFO): a tree of nodes, each
// {u16 length, u16 value length, u16 type, UTF-16 key with its zero, pad to 4, value, pad to 4,
// children}. Queried by path as VerQueryValue does ("\VarFileInfo\Translation",
// "\StringFileInfo\041103A4\ProductVersion"). Every length is checked against the node's
// parent and the block, so hostile bytes never lead a read outside them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// Value types of a node.
inline constexpr std::uint16_t kVersionBinaryValue = 0;
inline constexpr std::uint16_t kVersionTextValue = 1;
// wLength is 16-bit: no block is longer.
inline constexpr std::size_t kMaxVersionBlockSize = 0xFFFF;

struct VersionValue {
  std::span<const std::uint8_t> bytes;  // inside the block
  std::uint16_t type = kVersionBinaryValue;
};

// The value at `path` ("\A\B\C", the leading backslash optional; "\" is the root), or nullopt
// when the block holds no such node or the node's lengths do not fit. Keys compare without
// regard to the case of ASCII letters, as Windows does.
std::optional<VersionValue> QueryVersionValue(std::span<const std::uint8_t> block, std::string_view path);

// A text value as UTF-8, up to its first zero character.
std::string VersionText(const VersionValue& value);

// One {language, code page} pair of "\VarFileInfo\Translation".
struct VersionTranslation {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
};
std::vector<VersionTranslation> VersionTranslations(std::span<const std::uint8_t> value);

// Writing the layout: a node with a text, binary or no value, and its children.
struct VersionNode {
  std::string key;  // UTF-8
  std::uint16_t type = kVersionBinaryValue;
  std::vector<std::uint8_t> binary;  // the value of a binary node
  std::string text;                  // the value of a text node (UTF-8), written with its zero
  bool hasValue = false;
  std::vector<VersionNode> children;
};

// The bytes of the tree, or nullopt when it does not fit the 16-bit lengths.
std::optional<std::vector<std::uint8_t>> WriteVersionBlock(const VersionNode& root);

// The usual tree: VS_VERSIONINFO with a fixed file info from "a.b.c", one string table for one
// translation, and the translation list.
struct VersionStrings {
  std::uint16_t language = 0;
  std::uint16_t codePage = 0;
  std::string version;  // "0.1.0"
  std::vector<std::pair<std::string, std::string>> strings;
};
VersionNode VersionTree(const VersionStrings& strings);

// The string-table key of a translation: 8 upper-case hexadecimal digits ("041103A4").
std::string TranslationKey(VersionTranslation translation);

}  // namespace velmor
