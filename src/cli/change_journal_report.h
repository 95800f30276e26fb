#pragma once
// What every changing command (set-time, touch, undo) shares about the journal: where undo
// records go, and the one-time notes on what an open found beside the archive.

#include <memory>
#include <string>

#include "write/journal_recovery.h"
#include "write/journaled_archive.h"
#include "write/undo_store.h"

namespace velmor::cli {

// Says on standard error, once, what the open found beside the archive; nothing when it found
// nothing worth telling.
void ReportRecovery(const RecoveryReport& report, const std::string& archive, const std::string& prefix);

// kCannotOpenText and why, for an archive that could not be opened for a change. The lines
// name the archive even when it is the only one: the reason (another program holds it, say)
// would not.
int ReportCannotOpenForChange(const ChangeOpenFailure& error, const std::string& archive, const std::string& prefix);

// Says how a change ended when it did not end plainly; true when it did end plainly.
bool ReportCommit(const CommitReport& report, const std::string& archive, const std::string& prefix);

}  // namespace velmor::cli
