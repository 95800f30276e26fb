#pragma once
// The time text of a run of entries, as a listing writes them one after another. Archives
// often give many entries, or all of them, one time: the text made for an entry is kept, and
// the next entry with the same time value gets it again instead of a new one.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/calendar.h"
#include "core/zip_header.h"

namespace velmor {

class EntryTimeTextCache {
 public:
  // The text AppendEntryTimeText gives the entry; empty when the entry has no time (the text
  // of a time never is). Valid until the next call.
  std::string_view Text(const TZipHeader& entry);

 private:
  // What the kept text was made from: the DateTime's bits, or the MS-DOS value when DateTime
  // is 0. Equal bits give equal text whatever the zone, which the scanner has applied.
  bool filled_ = false;
  bool fromDateTime_ = false;
  std::uint64_t value_ = 0;
  std::size_t length_ = 0;
  char text_[kMaxDateTimeTextLength];
};

}  // namespace velmor
