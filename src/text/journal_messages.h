#pragma once
// What the program says about the rollback journal, interrupted changes and undo: the words
// the command line and the window show alike.

#include <string>

#include "write/journaled_archive.h"
#include "write/undo_change.h"

namespace velmor {

// Why an archive could not be opened for a change, the journal's part included; the first
// line (kCannotOpenText) is the caller's.
std::string ChangeOpenErrorText(const ChangeOpenFailure& error);

// What the open found beside the archive and did, for the user to be told once; empty when
// there is nothing to say. `journalPath` names the journal.
std::string RecoveryText(const RecoveryReport& report, const std::string& journalPath);

// A journal of this archive that could not be applied because the archive cannot be written
// (a listing of a read-only file).
std::string HotJournalUnappliedText(const std::string& journalPath);

// How a change ended when it did not end plainly: rolled back after a failed sync, a journal
// kept, the archive replaced meanwhile. Empty when it ended plainly.
std::string CommitText(const CommitReport& report, const std::string& journalPath);

// A change stopped by a signal (Ctrl-C, a hang-up, a request to end): it was taken back, or
// the journal keeps the old bytes.
std::string InterruptedText(bool rolledBack, const std::string& journalPath);

// A change made without a journal, stopped by a signal: what was written stays.
inline constexpr const char* kInterruptedWithoutJournalText =
    "中断されました。変更記録なしで変更していたため、それまでに書き込んだ分は元に戻せません。";

// Why an undo was refused.
std::string UndoErrorText(const UndoFailure& failure);

// Under a journal that cannot be made: how to go on without one, knowingly.
inline constexpr const char* kNoJournalHintText =
    "--no-journal を付けると変更記録なしで変更します（途中で止まると書庫が壊れることがあります）。";
inline constexpr const char* kNoUndoRecordText = "元に戻せる変更がありません。";
inline constexpr const char* kConfirmUndoText = "この書庫に最後に行った変更を元に戻します。よろしいですか？";
inline constexpr const char* kArchiveTimesRestoredText = "書庫ファイルの日時を元に戻しました。";

}  // namespace velmor
