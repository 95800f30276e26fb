/*
 * Writes one entry's extended time fields as members of a JSON object the caller has already
 * begun. Append picks the field lists by archive format, and AppendFields turns each field into an
 * object holding its values as local time text and as stored numbers. The time texts come through
 * AppendLocalTime, which keeps converted values in shown_, so one TimeFieldsJson used for many
 * entries saves conversions.
 */
#include "cli/time_fields_json.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "cli/list_format.h"
#include "core/time_stamps.h"
#include "text/entry_messages.h"

namespace velmor::cli {

using namespace std::string_view_literals;

namespace {

// Why a field keeps its own time after a change.
const char* LeftAloneKey(LeftAloneReason reason) {
  switch (reason) {
    case LeftAloneReason::PastExtraField:
      return "past-extra-field";
    case LeftAloneReason::TooShort:
      return "too-short";
    case LeftAloneReason::NtfsTimesSize:
      return "ntfs-times-size";
    case LeftAloneReason::KindNotWritten:
      return "kind-not-written";
  }
  return "unknown";
}

// `,"mtime":` and `,"mtime_raw":` for each role, whole: a listing writes them for every value.
std::string_view RoleKey(TimeRole role) {
  // The leading comma is valid only after another member; AppendFields ensures that by writing
  // "field" first.
  switch (role) {
    case TimeRole::Modification:
      return ",\"mtime\":"sv;
    case TimeRole::Access:
      return ",\"atime\":"sv;
    case TimeRole::Creation:
      return ",\"ctime\":"sv;
  }
  return ",\"unknown\":"sv;
}

std::string_view RawRoleKey(TimeRole role) {
  switch (role) {
    case TimeRole::Modification:
      return ",\"mtime_raw\":"sv;
    case TimeRole::Access:
      return ",\"atime_raw\":"sv;
    case TimeRole::Creation:
      return ",\"ctime_raw\":"sv;
  }
  return ",\"unknown_raw\":"sv;
}

// The stored value in local time, or null when it names no time that can be shown.
void AppendConvertedTime(std::string& out, const TimeValueSlot& slot) {
  std::optional<TDateTime> local;
  // Unix seconds give a time for any stored value, 0 included. A FILETIME that does not convert,
  // or converts to exactly 0, leaves `local` empty and becomes null.
  if (slot.encoding == TimeEncoding::UnixSeconds32) {
    local = UTCToLocal(UnixSecondsToDateTime(static_cast<std::int64_t>(slot.stored)));
  } else if (const auto converted = FileTimeToLocalDateTime(slot.stored); converted && *converted != 0) {
    local = *converted;
  }
  if (!local) {
    out += "null";
    return;
  }
  out += '"';
  out += FormatDateTimeText(*local);
  out += '"';
}

void AppendNumber(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room here.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

}  // namespace

void TimeFieldsJson::AppendLocalTime(std::string& out, const TimeValueSlot& slot) {
  const std::uint64_t key = slot.stored ^ (slot.encoding == TimeEncoding::FileTime64 ? 0x5555555555555555 : 0);
  // The top 8 bits of the product pick one of the 256 slots. The mask works only while kShownTimes
  // is a power of two, and a larger table would need more bits than the shift leaves.
  ShownTime& shown = shown_[(key * 0x9E3779B97F4A7C15) >> 56 & (kShownTimes - 1)];
  // Two values can share a slot, so both encoding and number are compared and a mismatch
  // overwrites the slot. Without `used`, a Unix time of 0 would match a fresh slot and print its
  // empty text.
  if (!shown.used || shown.encoding != slot.encoding || shown.stored != slot.stored) {
    shown.json.clear();
    AppendConvertedTime(shown.json, slot);
    shown.used = true;
    shown.encoding = slot.encoding;
    shown.stored = slot.stored;
  }
  out += shown.json;
}

void TimeFieldsJson::AppendFields(std::string& out, const std::vector<TimeField>& fields, std::string_view record,
                                  bool& first) {
  for (const TimeField& field : fields) {
    // `first` belongs to the caller and runs on from the central list to the local one, so the
    // comma between the two lists is written too.
    if (!first) out += ',';
    first = false;
    out += "{\"field\":\""sv;
    out += TimeFieldKindName(field.kind);
    out += '"';
    if (!record.empty()) {
      out += ",\"record\":\""sv;
      out += record;
      out += '"';
    }
    if (field.leftAlone) {
      out += *field.leftAlone == LeftAloneReason::KindNotWritten ? ",\"damaged\":false" : ",\"damaged\":true";
      out += ",\"reason\":\""sv;
      out += LeftAloneKey(*field.leftAlone);
      out += '"';
    }
    for (const TimeValueSlot& slot : field.values) {
      out += RoleKey(slot.role);
      AppendLocalTime(out, slot);
      out += RawRoleKey(slot.role);
      AppendNumber(out, slot.stored);
    }
    for (const TimeRole role : field.unreadable) {
      out += RoleKey(role);
      out += "null"sv;
      out += RawRoleKey(role);
      out += "null"sv;
    }
    out += '}';
  }
}

void TimeFieldsJson::Append(std::string& out, const Result<EntryTimeFields, EntryFailure>& fields) {
  out += ",\"time_fields\":"sv;
  // A failed read ends here: there is no array and no "not_written" member after the null.
  if (!fields) {
    out += "null"sv;
    return;
  }
  out += '[';
  bool first = true;
  if (fields->format == EntryFormat::Zip) {
    AppendFields(out, fields->central, "central"sv, first);
    AppendFields(out, fields->local, "local"sv, first);
  } else {
    AppendFields(out, fields->lzh, {}, first);
  }
  out += ']';
  if (fields->refused) {
    out += ",\"not_written\":"sv;
    AppendJsonString(out, EntryErrorText(*fields->refused));
  }
}

}  // namespace velmor::cli
