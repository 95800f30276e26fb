#pragma once
// What rewriting one entry means, worked out before the first byte is written: the runs of
// bytes to write, each with the bytes they replace, and the time the entry then holds.
// Planning reads and checks; applying only writes, so a dry run is a plan left unapplied.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "core/calendar.h"
#include "core/entry_row.h"
#include "core/result.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"
#include "write/extended_time_fields.h"

namespace velmor {

// The bytes of one side of a patch. A run of time fields is a few bytes long: such a run is
// kept in the patch itself, so that planning every entry of a large archive allocates nothing
// per entry; a longer one (a long name between two fields, an LZH header) goes to the heap.
class PatchBytes {
 public:
  static constexpr std::size_t kInlineSize = 32;

  PatchBytes() = default;
  PatchBytes(PatchBytes&&) noexcept = default;
  PatchBytes& operator=(PatchBytes&&) noexcept = default;
  PatchBytes& operator=(std::span<const std::uint8_t> bytes);

  std::size_t size() const { return size_; }
  const std::uint8_t* data() const { return size_ > kInlineSize ? heap_.get() : inline_.data(); }
  std::uint8_t* data() { return size_ > kInlineSize ? heap_.get() : inline_.data(); }
  std::span<std::uint8_t> bytes() { return {data(), size_}; }
  operator std::span<const std::uint8_t>() const { return {data(), size_}; }

 private:
  std::size_t size_ = 0;
  std::array<std::uint8_t, kInlineSize> inline_;  // the first size_ bytes, when they fit; not zeroed
  std::unique_ptr<std::uint8_t[]> heap_;          // otherwise
};

struct BytePatch {
  std::int64_t position = 0;
  PatchBytes original;     // as read from the file
  PatchBytes replacement;  // same length
};

// An entry's patches, kept in place: a ZIP entry has two (its central record, then its local
// header), an LZH entry one (its header).
class PatchList {
 public:
  static constexpr std::size_t kMaxPatches = 2;

  // A third patch would be a writer that plans more than the formats have: a bug, not a file.
  void push_back(BytePatch patch) {
    if (size_ == kMaxPatches) std::abort();
    patches_[size_++] = std::move(patch);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const BytePatch& operator[](std::size_t i) const { return patches_[i]; }
  const BytePatch* begin() const { return patches_.data(); }
  const BytePatch* end() const { return patches_.data() + size_; }

 private:
  std::array<BytePatch, kMaxPatches> patches_;
  std::size_t size_ = 0;
};

struct WriteOptions {
  // Only the DOS fields of ZIP entries and the base-header and extended-header fields of LZH
  // entries; the ZIP extra-field times and the LZH level-0 Unix time stay as they are.
  bool dosOnly = false;
  // Only entries whose time is later than the picked one are written; the others are planned
  // as kept (write/present_time.h says which time of an entry counts).
  bool clamp = false;

  bool operator==(const WriteOptions&) const = default;
};

struct EntryRewrite {
  std::int64_t headerPos = 0;
  EntryFormat format = EntryFormat::Zip;
  int lzhLevel = -1;         // 0, 1 or 2 for LZH entries
  PatchList patches;         // written in this order, one write each
  TDateTime storedTime = 0;  // the time the entry holds once written, local
  // Nothing to write: a clamp found the entry's time not later than the picked one.
  // storedTime is then the time the entry shows as it is.
  bool kept = false;
  // Time fields the patches leave as they are (damaged, or of a kind that is not written):
  // once written, the entry is not fully changed.
  std::vector<LeftAloneTimeField> leftAlone;
};

using EntryResult = Result<TDateTime, EntryFailure>;
using PlanResult = Result<EntryRewrite, EntryFailure>;

}  // namespace velmor
