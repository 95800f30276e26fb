// The message table: every message the program prints or shows, with its Japanese and its
// English words, in the order of MessageId. The Japanese of the messages the window shows are
// the constants it has always used.

#include <array>

#include "text/archive_messages.h"
#include "text/command_usage_texts.h"
#include "text/entry_messages.h"
#include "text/journal_messages.h"
#include "text/messages.h"

namespace velmor {

namespace {

using enum MessageId;

// The position of a row is the numeric value of its id, so a new message needs its enumerator and
// its row at the same place. The words hold named slots such as {journal}; a slot must be spelled
// as the caller of FillMessage spells it, in both languages. LeftAloneFieldInRecord, for one, has
// field, record and reason in each. Long texts are adjacent literals that the compiler joins
// without adding anything, so an English piece that breaks between words must end in a space. The
// outer braces belong to std::array, the inner ones to the array inside it.
constexpr std::array<MessageRow, kMessageCount> kMessages{{
    // The archive as a whole.
    {CannotOpen, kCannotOpenText, "Cannot open the file."},
    {NoEntries, kNoEntriesText, "No entry was found in the archive."},
    {NotRegularFile, kNotRegularFileText,
     "Not a regular file (a folder, a device, a FIFO and the like cannot be opened as an archive)."},
    {RecordsCutOff, kRecordsCutOffText,
     "The end of the archive is missing (central directory records cut off by the end of the file are not listed)."},
    {DryRun, kDryRunText, "--dry-run: nothing has been written to the archive."},
    {ReadFailed, kReadFailedText, "Reading the file failed."},
    {PickedTimeRange, kPickedTimeRangeText, "Pick a time from 1980/01/01 00:00:00 to 2107/12/31 23:59:59."},
    {LockedByAnotherProgram, "他のプログラムが書庫を使用中です。", "Another program is using the archive."},
    {EndOfFileReached, "ファイルの終わりに達しました。", "The end of the file came first."},
    {WriteStoppedShort, "書き込みが途中で止まりました。", "A write stopped short."},
    {FlushFailed, "書き込んだ内容をディスクに書き出せませんでした: {reason}",
     "What was written could not be put on the disk: {reason}"},

    // One entry of a change.
    {NoHeaderAtPosition,
     "この位置に書庫内ファイルのヘッダーがありません（一覧の後で書庫が変更された可能性があります）。",
     "No entry header lies at this position (the archive may have been changed since it was listed)."},
    {HeaderPastEndOfFile, "ヘッダーがファイルの終わりを越えています（一覧の後で書庫が変更された可能性があります）。",
     "The header runs past the end of the file (the archive may have been changed since it was listed)."},
    {ZipLocalHeaderMissing, "ローカルヘッダーが見つかりません。", "The local header is missing."},
    {ZipLocalNameMismatch, "ローカルヘッダーの名前が中央ディレクトリの名前と一致しません。",
     "The local header's name differs from the central directory's."},
    {ZipExtraValueMissing, "ZIP64 拡張フィールドにサイズまたは位置がありません。",
     "The ZIP64 extra field lacks a size or a position."},
    {ZipRecordOutsideDirectory, "書庫の中央ディレクトリにないレコードです（書庫内ファイルのデータの一部です）。",
     "The record is not in the archive's central directory (it is part of an entry's data)."},
    {ZipLocalHeaderOverlaps,
     "ローカルヘッダーが他の書庫内ファイルの範囲内にあるため変更していません（書き換えるとそのファイルが壊れます）。",
     "Not changed: the local header lies inside another entry (writing it would damage that entry)."},
    {ChangedSinceListing, "一覧を表示した後で書庫が変更されたため、変更していません。",
     "Not changed: the archive was changed after it was listed."},
    {ZipEncryptedWithDescriptor, "暗号化されていて、更新日時がパスワードの確認に使われているため変更できません。",
     "Cannot be changed: the entry is encrypted and its modification time checks the password."},
    {LzhLevelUnsupported, "対応していないヘッダーレベルです。", "The header level is not supported."},
    {LzhChecksumMismatch,
     "ヘッダーのチェックサムまたは CRC が合いません（一覧の後で書庫が変更された可能性があります）。",
     "The header's checksum or CRC does not match (the archive may have been changed since it was listed)."},
    {LzhMalformed, "ヘッダーが壊れています。", "The header is damaged."},
    {UnixTimeOverflow, "この書庫内ファイルの Unix 時刻には 2106/02/07 06:28:15 (UTC) より後の日時を記録できません。",
     "The Unix time of this entry cannot hold a time after 2106/02/07 06:28:15 (UTC)."},
    {EntryIoFailed, "読み書きに失敗したため変更していません: {reason}",
     "Not changed: a read or write failed: {reason}"},
    {EntryHalfWritten,
     "書き込みに失敗し、元に戻すこともできませんでした。このヘッダーは壊れている可能性があります: {reason}",
     "A write failed and could not be taken back; this header may be damaged: {reason}"},
    {EntryNotChanged, "変更できませんでした。", "Could not be changed."},
    {KeptNotLater, kKeptNotLaterText, "Not changed: its time is not later than the picked one."},
    {LeftAloneFields,
     "書き換えていない日時フィールドがあります（展開するツールによっては元の日時になります）: {fields}",
     "Some time fields were not written (some extractors will apply their old times): {fields}"},
    {LeftAloneField, "{field}（{reason}）", "{field} ({reason})"},
    {LeftAloneFieldInRecord, "{field}（{record}: {reason}）", "{field} ({record}: {reason})"},
    {ListSeparator, "、", ", "},
    {CentralDirectoryRecord, "セントラルディレクトリ", "central directory"},
    {LocalHeaderRecord, "ローカルヘッダー", "local header"},
    {PastExtraField, "拡張フィールドの終わりを越えています", "runs past the end of the extra field"},
    {FieldTooShort, "日時の途中で切れています", "cut off inside a time"},
    {NtfsTimesSize, "日時の属性が 24 バイトではありません", "the times attribute is not 24 bytes long"},
    {KindNotWritten, "この種類の日時は書き換えられません", "a time of this kind is not written"},
    {FieldNotWritable, "書き換えられません", "cannot be written"},

    // The rollback journal, interrupted changes and undo.
    {JournalKept, "変更前の内容は変更記録（ジャーナル）に残してあり、次に書庫を開いたときに元に戻ります: {journal}",
     "The old contents are kept in the rollback journal and go back the next time the archive is opened: {journal}"},
    {JournalCannotCreate, "変更記録（ジャーナル）を書庫と同じフォルダーに作成できないため、変更しません: {journal}",
     "Nothing is changed: the rollback journal cannot be made in the archive's folder: {journal}"},
    {JournalNameTaken,
     "変更記録（ジャーナル）と同じ名前のファイルが、別のファイルのものか変更記録ではないため、変更しません。"
     "確認して移動または削除してください: {journal}",
     "Nothing is changed: the file with the rollback journal's name belongs to another file or is no journal. "
     "Check it, then move or remove it: {journal}"},
    {JournalRecoveryFailedNoChange, "前回中断された変更を元に戻せなかったため、変更しません。{kept}",
     "Nothing is changed: the change interrupted last time could not be taken back. {kept}"},
    {RecoveryRolledBack, "前回の変更が途中で中断されていたため、書庫を変更前の状態に戻しました。",
     "The last change had been interrupted; the archive is back as it was before it."},
    {RecoveryOtherFileJournal,
     "書庫の横に、別のファイル（置き換えられる前の書庫）の変更記録があります。適用せずに残しました: {journal}",
     "Beside the archive lies the rollback journal of another file (the archive before it was replaced); "
     "it is left as it is, not applied: {journal}"},
    {RecoveryNameTaken, "書庫の横に、変更記録と同じ名前の別のファイルがあります。そのままにしました: {journal}",
     "Beside the archive lies another file with the rollback journal's name; it is left as it is: {journal}"},
    {RecoveryFailed, "前回中断された変更を元に戻せませんでした。{kept}",
     "The change interrupted last time could not be taken back. {kept}"},
    {HotJournalUnapplied,
     "この書庫には途中で中断された変更が残っていますが、書き込みできないため元に戻せません。"
     "一覧は変更途中の状態かもしれません。書き込みできる状態で開き直すと元に戻ります: {journal}",
     "This archive holds an interrupted change that cannot be taken back, as the archive cannot be written. "
     "The listing may show the change half done; opened again where it can be written, it goes back: {journal}"},
    {ChangeRolledBack, "変更を取り消し、書庫を変更前の状態に戻しました。",
     "The change was taken back; the archive is as it was before it."},
    {ReplacedDuringChange,
     "変更の間に書庫が別のファイルに置き換えられました。変更は置き換えられる前のファイルに書き込まれ、"
     "今この名前にあるファイルには反映されていません。",
     "The archive was replaced by another file during the change: the change went into the file before it was "
     "replaced, not into the file that now has this name."},
    {InterruptedRolledBack, "中断されました。書庫を変更前の状態に戻しました。",
     "Interrupted. The archive is back as it was before the change."},
    {InterruptedNotRolledBack, "中断されました。書庫を元に戻せませんでした。{kept}",
     "Interrupted. The archive could not be taken back. {kept}"},
    {InterruptedWithoutJournal, kInterruptedWithoutJournalText,
     "Interrupted. The change was made without a rollback journal, so what was written so far cannot be taken "
     "back."},
    {UndoRecordDamaged, "元に戻すための記録が壊れているため、元に戻せません。",
     "Cannot undo: the record of the change is damaged."},
    {UndoOtherFile, "記録した書庫とは別のファイルです（その後で置き換えられています）。元に戻せません。",
     "Cannot undo: this is another file than the archive recorded (it was replaced since)."},
    {UndoChangedSince, "変更の後で、他のプログラムまたは別の変更によって書庫が書き換えられています。元に戻せません。",
     "Cannot undo: the archive was written by another program or another change after the change."},
    {UndoWriteFailed, "読み書きに失敗したため、元に戻せませんでした。書庫は元に戻す前の状態のままです。",
     "A read or write failed, so nothing was undone; the archive is as it was before the undo."},
    {UndoWriteFailedBecause, "読み書きに失敗したため、元に戻せませんでした。書庫は元に戻す前の状態のままです: {reason}",
     "A read or write failed, so nothing was undone; the archive is as it was before the undo: {reason}"},
    {NoJournalHint, kNoJournalHintText,
     "With --no-journal the change is made without a rollback journal (an interruption may damage the archive)."},
    {NoUndoRecord, kNoUndoRecordText, "No change to undo."},
    {ConfirmUndo, kConfirmUndoText, "Undo the last change made to this archive?"},
    {ArchiveTimesRestored, kArchiveTimesRestoredText, "The archive file's times are restored."},

    // The system's reason for a failed call.
    {SysAccessDenied, "アクセスが拒否されました。", "Permission denied."},
    {SysNotPermitted, "この操作は許可されていません。", "Operation not permitted."},
    {SysNoSuchFile, "ファイルまたはフォルダーがありません。", "No such file or directory."},
    {SysNotADirectory, "パスの途中にフォルダーでないものがあります。",
     "Not a directory (a part of the path is not a folder)."},
    {SysIsADirectory, "ファイルではなくフォルダーです。", "Is a directory."},
    {SysReadOnlyFileSystem, "読み取り専用のファイルシステムです。", "Read-only file system."},
    {SysNoSpace, "ディスクの空き領域が足りません。", "No space left on device."},
    {SysQuotaExceeded, "ディスクの使用量の上限（クォータ）を超えています。", "Disk quota exceeded."},
    {SysIoError, "入出力エラーが発生しました。", "Input/output error."},
    {SysBusy, "デバイスまたはリソースが使用中です。", "Device or resource busy."},
    {SysTextBusy, "実行中のプログラムのファイルです。", "Text file busy (the file is a program that is running)."},
    {SysTryAgain, "一時的に使用できません（他のプログラムがロックしている可能性があります）。",
     "Resource temporarily unavailable (another program may hold a lock on it)."},
    {SysNameTooLong, "ファイル名が長すぎます。", "File name too long."},
    {SysTooManyLinks, "シンボリックリンクが多すぎるか、循環しています。", "Too many levels of symbolic links."},
    {SysTooManyOpenFiles, "開いているファイルが多すぎます。", "Too many open files."},
    {SysTooManyOpenFilesInSystem, "システム全体で開いているファイルが多すぎます。",
     "Too many open files in the system."},
    {SysFileTooLarge, "ファイルが大きすぎます。", "File too large."},
    {SysInvalidArgument, "無効な引数です。", "Invalid argument."},
    {SysInterrupted, "システムコールが中断されました。", "Interrupted system call."},
    {SysNoSuchDeviceOrAddress, "デバイスまたはアドレスがありません。", "No such device or address."},
    {SysNoSuchDevice, "デバイスがありません。", "No such device."},
    {SysOverflow, "値が大きすぎてデータ型に収まりません。", "Value too large for the data type."},
    {SysCrossDevice, "別のファイルシステムをまたぐ操作です。", "Invalid cross-device link."},
    {SysStaleHandle, "ファイルハンドルが古くなっています（ネットワークファイルシステム）。",
     "Stale file handle (network file system)."},
    {SysFileExists, "同じ名前のファイルがあります。", "File exists."},
    {SysNoLocks, "ロックを使用できません。", "No locks available."},
    {SysNotSupported, "この操作には対応していません。", "Operation not supported."},
    {SysOutOfMemory, "メモリが足りません。", "Out of memory."},
    {SysBrokenPipe, "出力先が閉じられています。", "Broken pipe."},
    {SysBadDescriptor, "ファイル記述子が正しくありません。", "Bad file descriptor."},
    {SysOther, "{reason}（エラー番号 {number}）", "{reason} (error {number})"},

    // The command line: what is wrong with its words.
    {UnknownCommand, "'{command}' というコマンドはありません。", "unknown command '{command}'"},
    {UnknownOption, "'{option}' というオプションはありません。", "unknown option '{option}'"},
    {OptionsUnreadable, "オプションを読み取れません: {detail}", "{detail}"},
    {TimeNeedsValue, "--time の後に日時を指定してください。", "--time needs a value"},
    {PositionNeeded, "--pos の後にヘッダーの位置（0 以上の整数）を指定してください。",
     "--pos needs a header position (a whole number of 0 or more)"},
    {TimeRequired, "--time で日時を指定してください。", "--time is required"},
    {TimeAndEpochBoth, "--time と --source-date-epoch は、どちらか一方だけを指定してください。",
     "give either --time or --source-date-epoch, not both"},
    {NoArchiveGiven, "書庫を指定してください。", "no archive given"},
    {MoreThanOneArchive, "書庫は一つだけ指定してください。", "more than one archive given"},
    {ArchiveTakenLast,
     "書庫内ファイルを --all、--pos または名前で選び、書庫を最後に指定してください（'{archive}' を書庫とみなしました）。",
     "choose the entries with --all, --pos or their names, then name the archive last: '{archive}' is taken for "
     "the archive"},
    {OneKindOfChoice, "書庫内ファイルは --all、--pos、名前のどれか一つの方法で選んでください。",
     "choose the entries with exactly one of --all, --pos or names"},
    {NoEntryAtPosition, "位置 {position} にある書庫内ファイルは一覧にありません。",
     "no entry is listed at position {position}"},
    {NoEntryNamed, "'{name}' という名前の書庫内ファイルは一覧にありません。",
     "no entry is listed with the name '{name}'"},
    {VariableNotSet, "{variable} が設定されていません。", "{variable} is not set"},
    {VariableEmpty, "{variable} が空です。", "{variable} is empty"},
    {VariableTooLarge, "{variable} の値が大きすぎます: '{value}'", "{variable} is too large: '{value}'"},
    {VariableNotSeconds, "{variable} には 1970 年（UTC）からの秒数を整数で設定してください: '{value}'",
     "{variable} must be a whole number of seconds since 1970 (UTC): '{value}'"},
    {TimeNotSeconds, "日時は \"@SECONDS\"（1970 年からの秒数の整数、UTC）の形で指定してください: '{time}'",
     "the time must read \"@SECONDS\" (a whole number of seconds since 1970, UTC): '{time}'"},
    {NoSuchDate, "存在しない日付または時刻です: '{time}'", "no such date or time of day: '{time}'"},
    {TimeForm,
     "日時は \"YYYY/MM/DD hh:mm:ss\"（ローカル時刻）または \"@SECONDS\"（1970 年からの秒数、UTC）の形で"
     "指定してください: '{time}'",
     "the time must read \"YYYY/MM/DD hh:mm:ss\" (local time) or \"@SECONDS\" (seconds since 1970, UTC): '{time}'"},
    {TimeOutsideRange, "日時は 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の範囲で指定してください。",
     "the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59"},
    {TimeOutsideRangeLocal,
     "日時がローカル時刻で 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の範囲にありません: {time}",
     "the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59 in local time: {time}"},
    {TimeOutsideRangeUtcDos,
     "日時が、ここで MS-DOS のフィールドに入れる UTC の時計で 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の"
     "範囲にありません: {time}",
     "the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59 on UTC's clock, which the MS-DOS fields "
     "take here: {time}"},
    {TimeOutsideRangeLocalDos,
     "日時が、MS-DOS のフィールドに入れるローカル時刻で 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の"
     "範囲にありません（--utc を付けると UTC の日時を入れます）: {time}",
     "the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59 in local time, which the MS-DOS fields "
     "hold (--utc stores UTC in them): {time}"},
    {CodePageUnknown, "{variable}={name}: iconv が対応していないコードページです。",
     "{variable}={name}: iconv does not know this code page"},
    {CodePageNotAscii, "{variable}={name}: ASCII を元にしたコードページではありません。",
     "{variable}={name}: not an ASCII-based code page"},
    {CannotPrintResults, "結果を出力できません: {reason}", "cannot print the results: {reason}"},
    {CannotWriteListing, "一覧を出力できません: {reason}", "cannot write the listing: {reason}"},
    {Scanning, "読み込み中... {percent}%", "scanning... {percent}%"},

    // The command line: its help texts.
    {MainUsage, usage::kMainJa, usage::kMainEn},
    {ListUsage, usage::kListJa, usage::kListEn},
    {SetTimeUsage, usage::kSetTimeJa, usage::kSetTimeEn},
    {TouchUsage, usage::kTouchJa, usage::kTouchEn},
    {UndoUsage, usage::kUndoJa, usage::kUndoEn},
}};

// A row left out or put out of order fails the build: each id has its row, at its own place,
// with words in both languages.
constexpr bool EveryIdHasItsRow() {
  // One index serves as both position and expected id, which works only while the enumerators
  // count up from 0 without gaps: CannotOpen is 0, NoEntries 1, NotRegularFile 2, RecordsCutOff 3.
  // The bound is the array's size, which is kMessageCount, not the number of rows written out.
  // Rows beyond that count do not compile at all, as the array would have too many initializers.
  // An enumerator numbered at or past kMessageCount is not visited by this loop, and MessageRowOf
  // would answer it with the EntryNotChanged row, so the count has to grow along with the enum.
  for (std::size_t i = 0; i < kMessages.size(); ++i) {
    const MessageRow& row = kMessages[i];
    // The id test finds shifted and swapped rows. If the NoEntries row were dropped,
    // NotRegularFile (2) would stand at index 1 and the walk would stop there; if two neighbours
    // were swapped, it would stop at the first of them. Dropping the very last row shifts nothing,
    // but std::array still has kMessageCount elements, so the final one is filled without an
    // initializer and fails here instead of passing as a message. The null tests cover a row that
    // has the right id but lacks a text; they compare pointers only, so an empty literal would
    // pass.
    if (static_cast<std::size_t>(row.id) != i || row.japanese == nullptr || row.english == nullptr) return false;
  }
  // True means that order and presence hold for all rows, and nothing about the words themselves.
  // Not compared are the slots of the two languages, the slots against the names the callers fill
  // in, or a Japanese text written out here against a similar constant elsewhere. A slot renamed
  // in one language, say {kept} in the English of RecoveryFailed alone, still builds. After an
  // edit to a text with slots, check the other language and the FillMessage calls for that id by
  // hand.
  return true;
}
// Evaluated while compiling, so it costs nothing at run time. It has to stand below both the table
// and the function, because a constexpr function can be used in a constant expression only after
// its definition. MessageRowOf depends on it: that function indexes without comparing the id of
// the row it returns, so with this check removed a misplaced row would quietly show the wrong
// message. The assertion's text does not name the row at fault; to find it, compare the table with
// the enum from the top, as the first mismatch is where the order broke.
static_assert(EveryIdHasItsRow(), "the message table must hold every MessageId in order, in both languages");

}  // namespace

// Finds the row by direct indexing, with no search, and hands back both languages; choosing one is
// left to the caller. The table sits in the unnamed namespace, so other source files reach it
// through this function. The reference stays valid for the whole run, since the table has static
// storage, and so do the text pointers in the row, which point to string literals or constants.
// The table is constexpr and never changes: calls from several threads need no lock, and a call
// made while another file's globals are still being initialized already finds it filled.
const MessageRow& MessageRowOf(MessageId id) {
  // The conversion to an unsigned type lets one comparison guard both ends. If the enum's
  // underlying type is signed, a cast -1 becomes the largest std::size_t, which is not below the
  // table's size, just as an id that is too high is not. NotRegularFile becomes 2 and picks the
  // third row. The fallback goes through the same table: EntryNotChanged is 26, and the build
  // check has proved that its row exists there with words in both languages, so the second index
  // needs no test of its own. Moving that row along with its enumerator keeps this working.
  const auto index = static_cast<std::size_t>(id);
  // An id outside the enum (a cast) gets the plainest message there is rather than a stray read.
  return kMessages[index < kMessages.size() ? index : static_cast<std::size_t>(EntryNotChanged)];
}

}  // namespace velmor
