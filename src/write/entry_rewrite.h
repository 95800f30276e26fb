#pragma once
// What rewriting one entry means, worked out before the first byte is written: the runs of
// bytes to write, each with the bytes they replace, and the time the entry then holds.
// Planning reads and checks; applying only writes, so a dry run is a plan left unapplied.

#include <cstdint>
#include <vector>

#include "core/calendar.h"
#include "core/entry_row.h"
#include "core/result.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"
#include "write/extended_time_fields.h"

namespace velmor {

struct BytePatch {
  std::int64_t position = 0;
  std::vector<std::uint8_t> original;     // as read from the file
  std::vector<std::uint8_t> replacement;  // same length
};

struct WriteOptions {
  // Only the DOS fields of ZIP entries and the base-header and extended-header fields of LZH
  // entries; the ZIP extra-field times and the LZH level-0 Unix time stay as they are.
  bool dosOnly = false;
};

struct EntryRewrite {
  std::int64_t headerPos = 0;
  EntryFormat format = EntryFormat::Zip;
  int lzhLevel = -1;               // 0, 1 or 2 for LZH entries
  std::vector<BytePatch> patches;  // written in this order, one write each
  TDateTime storedTime = 0;        // the time the entry holds once written, local
  // Time fields the patches leave as they are (damaged, or of a kind that is not written):
  // once written, the entry is not fully changed.
  std::vector<LeftAloneTimeField> leftAlone;
};

using EntryResult = Result<TDateTime, EntryError>;
using PlanResult = Result<EntryRewrite, EntryError>;

// Writes the patches in order. When one fails or comes up short, the patches written so far
// and the failed one are put back as they were, last first, and the entry is reported
// unchanged (IoFailed); when putting back fails too, the entry is HalfWritten.
EntryResult ApplyEntryRewrite(ArchiveFile& file, const EntryRewrite& rewrite);

}  // namespace velmor
