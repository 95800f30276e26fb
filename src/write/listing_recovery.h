#pragma once
// A listing reads the archive, and what it reads must not be a change half done: before a
// listing, a journal beside the archive is dealt with as a change's open deals with it. An
// archive the user may only read cannot be put back: the listing then goes on, and says so.

#include <filesystem>
#include <string>

#include "write/journal_recovery.h"

namespace velmor {

struct ListingRecovery {
  RecoveryReport report;      // what was done about a journal found
  bool hotUnapplied = false;  // a journal of this archive is hot, and the archive cannot be written
  std::string journalPath;
};

ListingRecovery RecoverBeforeListing(const std::filesystem::path& archive);

// The path of the journal kept beside the archive.
std::string JournalPathOf(const std::filesystem::path& archive);

}  // namespace velmor
