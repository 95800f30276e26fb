#pragma once
// The extended time fields of an entry in `list --json`: what an extractor will apply
// before (or instead of) the MS-DOS time.

#include <array>
#include <cstdint>
#include <string>

#include "write/entry_time_fields.h"

namespace velmor::cli {

// `,"time_fields":[...]`: one object per field, with the record it sits in (ZIP), its kind
// and its values as local time text and as stored; `null` when the entry could not be read.
// A field that a change leaves as it is also says whether it is damaged and why, with `null`
// for the values it names but does not hold whole. Then `,"not_written":"…"` with the reason
// when a change would not write an entry whose records read well.
class TimeFieldsJson {
 public:
  void Append(std::string& out, const Result<EntryTimeFields, EntryFailure>& fields);

 private:
  // The local time text of the values shown lately, by value: the entries of an archive
  // share few distinct times (both records, mtime and atime alike), and each conversion asks
  // the time zone. The zone does not change while one listing is written.
  struct ShownTime {
    bool used = false;
    TimeEncoding encoding = TimeEncoding::UnixSeconds32;
    std::uint64_t stored = 0;
    std::string json;  // the quoted text, or null
  };
  static constexpr std::size_t kShownTimes = 256;

  void AppendFields(std::string& out, const std::vector<TimeField>& fields, std::string_view record, bool& first);
  void AppendLocalTime(std::string& out, const TimeValueSlot& slot);

  std::array<ShownTime, kShownTimes> shown_;
};

}  // namespace velmor::cli
