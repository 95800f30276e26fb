#include "core/entry_time_text_cache.h"

#include <bit>

#include "core/entry_row.h"

namespace velmor {

std::string_view EntryTimeTextCache::Text(const TZipHeader& entry) {
  // The choice PutEntryTimeText makes: DateTime when it is not 0, else the MS-DOS value.
  const bool fromDateTime = entry.DateTime != 0;
  const std::uint64_t value = fromDateTime ? std::bit_cast<std::uint64_t>(entry.DateTime) : entry.DosDateTime();
  if (!filled_ || fromDateTime != fromDateTime_ || value != value_) {
    length_ = static_cast<std::size_t>(PutEntryTimeText(text_, entry) - text_);
    filled_ = true;
    fromDateTime_ = fromDateTime;
    value_ = value;
  }
  return {text_, length_};
}

}  // namespace velmor
