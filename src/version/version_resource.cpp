/*
 * Reads and writes version blocks, trees of length-prefixed nodes held in one flat byte buffer.
 * Reading builds no tree: QueryVersionValue splits the path and calls ReadNode for one node after
 * another, descending when a key matches, and returns a view into the caller's block. Writing goes
 * the other way: VersionTree builds the usual nodes from plain strings, and WriteVersionBlock has
 * AppendNode serialize them depth first. Both directions pad to multiples of four counted from the
 * start of the block, and they must agree on this or the reader misses values and children.
 */
#include "version/version_resource.h"

#include <cstdio>

#include "core/byte_order.h"
#include "core/utf8.h"

namespace velmor {

namespace {

constexpr std::size_t kNodeHeaderSize = 6;  // wLength, wValueLength, wType
constexpr std::size_t kLengthOffset = 0;
constexpr std::size_t kValueLengthOffset = 2;
constexpr std::size_t kTypeOffset = 4;

// VS_FIXEDFILEINFO
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedInfoStrucVersion = 0x00010000;
constexpr std::uint32_t kFixedInfoFlagsMask = 0x3F;
constexpr std::uint32_t kFixedInfoOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kFixedInfoTypeApplication = 1;

// Rounds up to a multiple of four: 30 becomes 32, and 32 stays 32.
constexpr std::size_t AlignUp4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters and compares other bytes exactly, so the result does not depend on the
// process locale.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Expects a code point that is no surrogate; Utf16ToUtf8 replaces those beforehand. U+3042 takes
// the three-byte branch and gives E3 81 82.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16LE units up to the first zero unit as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  // An odd last byte is no full unit and is dropped.
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = le::Load16(bytes.data() + 2 * i);
    if (unit == 0) break;
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
      const char32_t low = le::Load16(bytes.data() + 2 * (i + 1));
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = U+1F600. The extra step of i consumes the second half.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? char32_t{0xFFFD} : unit);
  }
  return out;
}

// UTF-8 as UTF-16LE units, without a terminating zero; bytes that are no UTF-8 become U+FFFD.
void AppendUtf16(std::vector<std::uint8_t>& out, std::string_view text) {
  auto put = [&out](char32_t unit) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  };
  std::size_t i = 0;
  while (i < text.size()) {
    // Well-formedness (no overlong form, surrogate or value above U+10FFFF) as everywhere else.
    const std::size_t length = utf8::SequenceLength(text, i);
    if (length == 0) {
      put(0xFFFD);
      ++i;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. A single byte is taken as it is, because the mask for length 1 would be 0x3F and
    // lose a bit.
    char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
}

// One node of the block, its parts as offsets into the block.
struct Node {
  std::size_t end = 0;  // offset + wLength, inside the parent
  std::string key;
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;
  std::uint16_t type = 0;
  std::size_t childrenBegin = 0;
};

// The node at `offset`, whose bytes must lie before `limit` (its parent's end).
std::optional<Node> ReadNode(std::span<const std::uint8_t> block, std::size_t offset, std::size_t limit) {
  if (offset > limit || limit - offset < kNodeHeaderSize) return std::nullopt;
  // The length counts from the node's own start. Demanding at least a header's size here is what
  // lets a walk over siblings move forward.
  const std::uint16_t length = le::Load16(block.data() + offset + kLengthOffset);
  if (length < kNodeHeaderSize || length > limit - offset) return std::nullopt;
  Node node;
  node.end = offset + length;
  node.type = le::Load16(block.data() + offset + kTypeOffset);
  const std::uint16_t valueLength = le::Load16(block.data() + offset + kValueLengthOffset);
  // The key: UTF-16 up to its zero, which must lie inside the node.
  std::size_t at = offset + kNodeHeaderSize;
  while (true) {
    // The position advances by two only after two bytes were found, so it cannot pass node.end and
    // the subtraction cannot wrap.
    if (node.end - at < 2) return std::nullopt;
    if (le::Load16(block.data() + at) == 0) break;
    at += 2;
  }
  node.key = Utf16ToUtf8(block.subspan(offset + kNodeHeaderSize, at - (offset + kNodeHeaderSize)));
  // A node without a value may end right after its key, with no padding. Clamping to the end then
  // gives an empty value instead of a range outside the node.
  node.valueBegin = std::min(AlignUp4(at + 2), node.end);
  // A text value counts characters; some writers count bytes there, so a text value that runs
  // past its node is cut at the node's end. A binary value must fit whole.
  const std::size_t room = node.end - node.valueBegin;
  if (node.type == kVersionTextValue) {
    // For "0.1.0" the count is 6 with the zero, thus 12 bytes. A writer that stored 12 there would
    // claim 24, and the cut brings that back to the bytes the node has.
    node.valueEnd = node.valueBegin + std::min<std::size_t>(std::size_t{valueLength} * 2, room);
  } else {
    if (valueLength > room) return std::nullopt;
    node.valueEnd = node.valueBegin + valueLength;
  }
  node.childrenBegin = std::min(AlignUp4(node.valueEnd), node.end);
  return node;
}

std::vector<std::string_view> PathParts(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t to = path.find('\\', from);
    if (to == std::string_view::npos) to = path.size();
    // Empty parts are dropped, so a leading or doubled backslash makes no difference and "\" alone
    // gives no parts, which selects the root. The views point into the caller's path.
    if (to > from) parts.push_back(path.substr(from, to - from));
    from = to + 1;
  }
  return parts;
}

void PutFixed(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// "a.b.c.d" as the two 32-bit halves of a fixed-info version; missing parts are 0.
std::pair<std::uint32_t, std::uint32_t> VersionNumbers(std::string_view text) {
  std::uint32_t parts[4] = {0, 0, 0, 0};
  int index = 0;
  for (char c : text) {
    if (c == '.') {
      if (++index == 4) break;
    } else if (c >= '0' && c <= '9') {
      // Masking at each digit keeps a part within its 16 bits, so a long number cannot spill into
      // its neighbour; of a part above 65535 the low 16 bits remain.
      parts[index] = (parts[index] * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
    } else {
      break;
    }
  }
  return {(parts[0] << 16) | parts[1], (parts[2] << 16) | parts[3]};
}

// Appends a node and its subtree. The header is reserved as zeros and filled in last, since the
// length is known only once the children are written. On false the buffer holds a partial tree and
// has to be discarded.
bool AppendNode(std::vector<std::uint8_t>& out, const VersionNode& node) {
  const std::size_t start = out.size();
  out.resize(start + kNodeHeaderSize, 0);
  AppendUtf16(out, node.key);
  out.push_back(0);
  out.push_back(0);
  out.resize(AlignUp4(out.size()), 0);
  std::size_t valueLength = 0;
  if (node.hasValue && node.type == kVersionTextValue) {
    const std::size_t before = out.size();
    AppendUtf16(out, node.text);
    out.push_back(0);
    out.push_back(0);
    valueLength = (out.size() - before) / 2;  // characters, with the zero
  } else if (node.hasValue) {
    out.insert(out.end(), node.binary.begin(), node.binary.end());
    valueLength = node.binary.size();
  }
  for (const VersionNode& child : node.children) {
    // Padding goes in front of a child, so it counts toward the parent's length and not the
    // previous child's. After the last child none is added.
    out.resize(AlignUp4(out.size()), 0);
    if (!AppendNode(out, child)) return false;
  }
  const std::size_t length = out.size() - start;
  if (length > kMaxVersionBlockSize || valueLength > 0xFFFF) return false;
  // Addressed through the start offset, because growing the vector may have moved its storage
  // since the header was reserved.
  le::Store16(out.data() + start + kLengthOffset, static_cast<std::uint16_t>(length));
  le::Store16(out.data() + start + kValueLengthOffset, static_cast<std::uint16_t>(valueLength));
  le::Store16(out.data() + start + kTypeOffset, node.type);
  return true;
}

}  // namespace

std::optional<VersionValue> QueryVersionValue(std::span<const std::uint8_t> block, std::string_view path) {
  std::optional<Node> node = ReadNode(block, 0, block.size());
  if (!node) return std::nullopt;
  for (std::string_view part : PathParts(path)) {
    std::optional<Node> found;
    // Each child takes at least a header's bytes, so the walk ends within the parent.
    for (std::size_t at = node->childrenBegin; at < node->end; at = AlignUp4(found->end)) {
      found = ReadNode(block, at, node->end);
      // Without a valid length the next sibling cannot be located, so a malformed child ends the
      // search.
      if (!found) break;
      if (SameKey(found->key, part)) break;
    }
    // When the loop runs out of children, found still holds the last one, so its key has to be
    // compared again.
    if (!found || !SameKey(found->key, part)) return std::nullopt;
    node = found;
  }
  return VersionValue{block.subspan(node->valueBegin, node->valueEnd - node->valueBegin), node->type};
}

std::string VersionText(const VersionValue& value) { return Utf16ToUtf8(value.bytes); }

std::vector<VersionTranslation> VersionTranslations(std::span<const std::uint8_t> value) {
  std::vector<VersionTranslation> list;
  // Takes whole pairs of four bytes; one to three bytes left over are ignored. Since at grows only
  // while four bytes remain, the subtraction does not wrap.
  for (std::size_t at = 0; value.size() - at >= 4; at += 4) {
    list.push_back({le::Load16(value.data() + at), le::Load16(value.data() + at + 2)});
  }
  return list;
}

std::optional<std::vector<std::uint8_t>> WriteVersionBlock(const VersionNode& root) {
  std::vector<std::uint8_t> out;
  if (!AppendNode(out, root)) return std::nullopt;
  return out;
}

// The version feeds just the numeric fixed info; a version that should be readable as text must
// also be among the strings.
VersionNode VersionTree(const VersionStrings& strings) {
  const auto [high, low] = VersionNumbers(strings.version);
  VersionNode root{"VS_VERSION_INFO", kVersionBinaryValue, {}, {}, true, {}};
  for (std::uint32_t field :
       {kFixedInfoSignature, kFixedInfoStrucVersion, high, low, high, low, kFixedInfoFlagsMask, std::uint32_t{0},
        kFixedInfoOsNtWindows32, kFixedInfoTypeApplication, std::uint32_t{0}, std::uint32_t{0}, std::uint32_t{0}}) {
    PutFixed(root.binary, field);
  }
  VersionNode table{TranslationKey({strings.language, strings.codePage}), kVersionTextValue, {}, {}, false, {}};
  for (const auto& [name, value] : strings.strings) {
    table.children.push_back({name, kVersionTextValue, {}, value, true, {}});
  }
  // The braces copy the table, so its strings must be complete at this point.
  root.children.push_back({"StringFileInfo", kVersionTextValue, {}, {}, false, {table}});
  VersionNode translation{"Translation", kVersionBinaryValue, {}, {}, true, {}};
  PutFixed(translation.binary,
           static_cast<std::uint32_t>(strings.language) | (static_cast<std::uint32_t>(strings.codePage) << 16));
  root.children.push_back({"VarFileInfo", kVersionTextValue, {}, {}, false, {translation}});
  return root;
}

std::string TranslationKey(VersionTranslation translation) {
  // Eight digits and the terminating zero; 16-bit values cannot need more than four digits each.
  char key[9];
  std::snprintf(key, sizeof key, "%04X%04X", translation.language, translation.codePage);
  return key;
}

}  // namespace velmor
