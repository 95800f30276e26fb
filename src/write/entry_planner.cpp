/*
 * Turns one header position into a planned rewrite or a reason for refusing it. The central record
 * read at the position decides the route: a record found there goes on to the ZIP planner, none
 * means LZH. For a listed entry, the comparison with the listing comes between that read and the
 * plan. The directory knowledge and the buffers live in the planner and serve one entry after
 * another.
 */
#include "write/entry_planner.h"

#include "write/lzh_header_image.h"
#include "write/lzh_time_writer.h"
#include "write/zip_time_writer.h"

namespace velmor {

EntryPlanner::EntryPlanner(ArchiveFile& file, const PickedTime& picked, const WriteOptions& options)
    : file_(file), picked_(picked), options_(options), pickable_(picked.Pickable()), directory_(file) {}

PlanResult EntryPlanner::Plan(std::int64_t headerPos) {
  if (!pickable_) return FailEntry(EntryWriteError::PickedTimeOutOfRange, headerPos);
  // Four bytes decide: an LZH header too may begin with "PK".
  auto central = ReadCentralRecordAt(file_, headerPos);
  if (!central) return Failure{central.error()};
  // The result has two layers: an error means that the read or the header was refused, while
  // success with an empty value means no ZIP record, so the position is tried as LZH.
  if (!central->has_value()) return PlanLzhEntryTime(file_, headerPos, picked_, options_);
  return PlanZip(headerPos, **central);
}

PlanResult EntryPlanner::PlanListed(const ListedEntry& entry, const CodePage& codePage) {
  // The check comes first, as a refusal: its reasons win over the plan's.
  auto central = ReadCentralRecordAt(file_, entry.headerPos);
  if (!central) {
    // The listing had an entry here, so finding no header now means the file has changed. Other
    // errors, such as a failed read, pass through as they are.
    if (central.error().kind == EntryWriteError::NoHeaderAtPosition) {
      return FailEntry(EntryWriteError::ChangedSinceListing, entry.headerPos);
    }
    return Failure{central.error()};
  }
  if (!central->has_value()) {
    // One reading of the header serves the check and the plan.
    auto header = ReadLzhHeader(file_, entry.headerPos, codePage);
    if (auto refused = CheckListedLzhHeader(header, entry)) return Failure{*refused};
    // Tested only after the listing check, so an entry that is both changed and given an
    // unpickable time reports the change.
    if (!pickable_) return FailEntry(EntryWriteError::PickedTimeOutOfRange, entry.headerPos);
    return PlanLzhEntryTime(entry.headerPos, std::move(header.value()), picked_, options_);
  }
  if (auto refused = CheckListedZipEntry(file_, entry, **central, name_)) return Failure{*refused};
  return PlanZip(entry.headerPos, **central);
}

PlanResult EntryPlanner::PlanZip(std::int64_t headerPos, CentralRecordBytes central) {
  if (!pickable_) return FailEntry(EntryWriteError::PickedTimeOutOfRange, headerPos);
  // Four matching bytes do not prove a central record, so the position must pass the directory
  // check before the shift is asked for and the local header is planned.
  if (auto outside = directory_.Check(headerPos)) return Failure{*outside};
  const auto shift = directory_.PrefixShift(headerPos);
  if (!shift) return Failure{shift.error()};
  return PlanZipEntryTime(file_, headerPos, central, *shift, picked_, options_, records_);
}

}  // namespace velmor
