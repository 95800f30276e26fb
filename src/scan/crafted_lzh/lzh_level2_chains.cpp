/*
 * Answers questions about the chain from a file position by walking unknown stretches once and
 * caching a node per extended header in one of two block slots. From picks the slot, has Walk fill
 * in what is missing, and turns the node and its root into a Segment of absolute positions. Walk
 * reads forward through Look, then writes nodes from the root back, so that a node can build on
 * its successor's totals. LastAtOrBefore reads only those nodes, so it must follow a From call for
 * the same position while the block still holds its slot.
 */
#include "scan/crafted_lzh/lzh_level2_chains.h"

#include <algorithm>

#include "core/crc16.h"
#include "core/lzh_layout.h"
#include "core/lzh_size_rules.h"
#include "scan/crafted_lzh/crc16_shift.h"

namespace velmor {

namespace {

constexpr std::uint8_t kHasCrc = 1;
constexpr int kNameShift = 1;
constexpr int kDirectoryShift = 3;
constexpr std::uint8_t kStateMask = 3;

using NameState = LzhLevel2Chains::NameState;

NameState NameOf(std::uint8_t marks) { return static_cast<NameState>((marks >> kNameShift) & kStateMask); }
NameState DirectoryOf(std::uint8_t marks) { return static_cast<NameState>((marks >> kDirectoryShift) & kStateMask); }
// Bit 0 is the CRC flag, bits 1-2 the name state, bits 3-4 the directory state: a CRC header with
// Named (2) and Empty (1) gives 1 + 4 + 8 = 13. Zero reads back as no CRC and None twice.
std::uint8_t Marks(bool hasCrc, NameState name, NameState directory) {
  return static_cast<std::uint8_t>((hasCrc ? kHasCrc : 0) | (static_cast<unsigned>(name) << kNameShift) |
                                   (static_cast<unsigned>(directory) << kDirectoryShift));
}

// Starts from 0, so that zero bytes before the field leave the result unchanged and fields can be
// combined by xor.
std::uint16_t CrcOfTwo(std::uint8_t first, std::uint8_t second) { return CRC16Step(CRC16Step(0, first), second); }

constexpr std::size_t kCrcFieldEnd = kLzhExtendedDataOffset + 2;  // from the type byte

}  // namespace

LzhLevel2Chains::Step LzhLevel2Chains::Look(CrcPrefixWindow& bytes, std::int64_t position) {
  Step step{position, 0, Kind::End, 0, NameState::None, NameState::None, 0};
  bytes.NeedAhead(position);
  step.size = bytes.Load16(position - static_cast<std::int64_t>(kLzhNextSizeWidth));
  const LzhChainStep rule = StepLzhChain(step.size, [&] {
    // The type byte, and the next two: a CRC header's field or a name's first byte.
    bytes.NeedAhead(position + static_cast<std::int64_t>(kCrcFieldEnd));
    return std::array{bytes.At(position), bytes.At(position + 1)};
  });
  step.kind = rule.kind;
  step.type = rule.type;
  if (rule.kind != Kind::Link) return step;
  const NameState state = rule.emptyName ? NameState::Empty : NameState::Named;
  switch (step.type) {
    case kLzhExtendedCrc:
      step.fieldCrc = CrcOfTwo(bytes.At(position + 1), bytes.At(position + 2));
      break;
    case kLzhExtendedName:
      step.name = state;
      break;
    case kLzhExtendedDirectory:
      step.directory = state;
      break;
    default:
      break;
  }
  return step;
}

LzhLevel2Chains::Block& LzhLevel2Chains::BlockOf(std::int64_t position) {
  const std::int64_t index = position >> kBlockBits;
  // Neighbouring blocks differ in parity and never evict each other; block 8 takes the slot of
  // block 6. References into the old block's nodes are then stale.
  Block& block = blocks_[static_cast<std::size_t>(index & 1)];
  if (block.index != index) {
    if (!block.nodes) {
      block.nodes = std::make_unique_for_overwrite<Node[]>(kBlockSize);
      block.walked.assign(kBlockSize / 64, 0);
    }
    for (const std::uint16_t word : block.dirty) block.walked[word] = 0;
    block.dirty.clear();
    block.index = index;
  }
  return block;
}

void LzhLevel2Chains::Walk(Block& block, CrcPrefixWindow& bytes, std::int64_t position) {
  const std::int64_t base = block.index << kBlockBits;
  auto isWalked = [&](std::int64_t at) {
    const auto o = static_cast<std::size_t>(at - base);
    return ((block.walked[o / 64] >> (o % 64)) & 1) != 0;
  };
  // Forward to a position already walked or to a root; the nodes are then written backward,
  // each after the one it points to.
  walk_.clear();
  std::int64_t at = position;
  bool joined = false;
  for (;;) {
    if (isWalked(at)) {
      joined = true;
      break;
    }
    const Step step = Look(bytes, at);
    walk_.push_back(step);
    // The size is not 0 here, so positions strictly grow and the walk ends. In block 0, a header
    // at 65000 of size 600 leads to 65600, past the block, and becomes a root.
    if (step.kind != Kind::Link || at + step.size >= base + kBlockSize) break;
    at += step.size;
  }

  for (std::size_t i = walk_.size(); i-- > 0;) {
    const Step& step = walk_[i];
    const auto o = static_cast<std::uint16_t>(step.position - base);
    Node& node = block.nodes[o];
    node.kind = step.kind;
    const bool isRoot = i + 1 == walk_.size() && !joined;
    if (isRoot) {
      // The next header of a root that leaves the block has no 16-bit offset here, so the size is
      // stored and readers add it to the root's position.
      node.parent = step.size;
      node.jump = o;
      node.depth = 0;
      node.root = o;
      const bool crc = step.kind == Kind::Link && step.type == kLzhExtendedCrc;
      node.marks = step.kind == Kind::Link ? Marks(crc, step.name, step.directory) : 0;
      node.lastCrc = o;
      node.crcFields = crc ? CRC16AfterZeros(step.fieldCrc, step.size - kCrcFieldEnd) : 0;
    } else {
      const auto parent = static_cast<std::uint16_t>((i + 1 == walk_.size() ? at : walk_[i + 1].position) - base);
      const Node& up = block.nodes[parent];
      const Node& upJump = block.nodes[up.jump];
      node.parent = parent;
      node.depth = static_cast<std::uint16_t>(up.depth + 1);
      node.root = up.root;
      // Two jumps of equal length in a row merge into one, else the jump is a single step. Depths
      // 1 to 7 jump to depths 0, 1, 0, 3, 4, 3, 0.
      node.jump = up.depth - upJump.depth == upJump.depth - block.nodes[upJump.jump].depth ? upJump.jump : parent;
      // A later header of a type wins: this one counts only when the rest of the chain has none.
      const NameState name = NameOf(up.marks) != NameState::None ? NameOf(up.marks) : step.name;
      const NameState directory = DirectoryOf(up.marks) != NameState::None ? DirectoryOf(up.marks) : step.directory;
      const bool crc = step.type == kLzhExtendedCrc;
      node.marks = Marks((up.marks & kHasCrc) != 0 || crc, name, directory);
      node.lastCrc = (up.marks & kHasCrc) != 0 ? up.lastCrc : o;
      node.crcFields = up.crcFields;
      if (crc) {
        const Node& root = block.nodes[up.root];
        // The field's CRC is carried over the zero bytes up to the root's end, the same end for
        // the whole tree, so that xor can add it to the successor's value. With a header at 100
        // and a root end of 180, the field is bytes 101 and 102 and 77 zeros follow.
        const std::int64_t rootEnd = base + up.root + (root.kind == Kind::End ? 0 : root.parent);
        node.crcFields ^= CRC16AfterZeros(
            step.fieldCrc,
            static_cast<std::uint64_t>(rootEnd - step.position - static_cast<std::int64_t>(kCrcFieldEnd)));
      }
    }
    // Tested before the bit is set, so that a word enters the dirty list once.
    if (block.walked[o / 64] == 0) block.dirty.push_back(static_cast<std::uint16_t>(o / 64));
    block.walked[o / 64] |= std::uint64_t{1} << (o % 64);
  }
}

LzhLevel2Chains::Segment LzhLevel2Chains::From(CrcPrefixWindow& bytes, std::int64_t position) {
  Block& block = BlockOf(position);
  const std::int64_t base = block.index << kBlockBits;
  const auto o = static_cast<std::size_t>(position - base);
  if (((block.walked[o / 64] >> (o % 64)) & 1) == 0) Walk(block, bytes, position);
  const Node& node = block.nodes[o];
  const Node& root = block.nodes[node.root];
  Segment segment;
  segment.root = base + node.root;
  segment.rootKind = root.kind;
  segment.rootEnd = segment.root + (root.kind == Kind::End ? 0 : root.parent);
  segment.name = NameOf(node.marks);
  segment.directory = DirectoryOf(node.marks);
  segment.lastCrcHeader = (node.marks & kHasCrc) != 0 ? base + node.lastCrc : -1;
  segment.crcFields = node.crcFields;
  return segment;
}

std::int64_t LzhLevel2Chains::LastAtOrBefore(std::int64_t position, std::int64_t limit) const {
  const Block& block = blocks_[static_cast<std::size_t>((position >> kBlockBits) & 1)];
  const std::int64_t base = block.index << kBlockBits;
  const auto last = static_cast<std::uint16_t>(limit - base);
  // Positions grow toward the root, which lies past the limit: a jump that stays within it
  // is taken, else one step.
  auto at = static_cast<std::uint16_t>(position - base);
  for (;;) {
    const Node& node = block.nodes[at];
    // The root lies past the limit, so this stops before reaching it; a root's parent is a size
    // and must not be compared as an offset.
    if (node.parent > last) return base + at;
    at = node.jump <= last ? node.jump : node.parent;
  }
}

}  // namespace velmor
