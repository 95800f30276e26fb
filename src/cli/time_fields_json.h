#pragma once
// The extended time fields of an entry in `list --json`: what an extractor will apply
// before (or instead of) the MS-DOS time.

#include <string>

#include "write/entry_time_fields.h"

namespace velmor::cli {

// `,"time_fields":[...]`: one object per field, with the record it sits in (ZIP), its kind
// and its values as local time text and as stored; `null` when the entry could not be read.
// A field that a change leaves as it is also says whether it is damaged and why, with `null`
// for the values it names but does not hold whole.
void AppendTimeFieldsJson(std::string& out, const Result<EntryTimeFields, EntryError>& fields);

}  // namespace velmor::cli
