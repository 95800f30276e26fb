// The program's words: every error value the core, the scanner and the writer return has its
// own text, and the texts are the ones the command line and the window show.

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "text/archive_messages.h"
#include "text/entry_messages.h"
#include "text/journal_messages.h"

namespace velmor {
namespace {

// Each table lists its enum's values in declaration order, one row each; the value after
// the last row is not one of the enum's, and gets no text of its own. An enum value added
// without a text fails the build (-Werror=switch); one added with a text, but not to the table,
// fails here.
template <typename Row>
void ExpectOneRowPerValue(const std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(rows[i].value), i) << "row " << i << " is out of order";
  }
}

const FileFailure kNoSuchFile{FileOp::Open, ENOENT};

TEST(EntryMessages, EveryWriteErrorHasItsText) {
  struct Row {
    EntryWriteError value;
    std::string text;
  };
  const std::string cause = "ファイルまたはフォルダーがありません。";
  const std::vector<Row> rows{
      {EntryWriteError::PickedTimeOutOfRange,
       "日時は 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の範囲で指定してください。"},
      {EntryWriteError::NoHeaderAtPosition,
       "この位置に書庫内ファイルのヘッダーがありません（一覧の後で書庫が変更された可能性があります）。"},
      {EntryWriteError::HeaderPastEndOfFile,
       "ヘッダーがファイルの終わりを越えています（一覧の後で書庫が変更された可能性があります）。"},
      {EntryWriteError::ZipLocalHeaderMissing, "ローカルヘッダーが見つかりません。"},
      {EntryWriteError::ZipLocalNameMismatch, "ローカルヘッダーの名前が中央ディレクトリの名前と一致しません。"},
      {EntryWriteError::ZipExtraValueMissing, "ZIP64 拡張フィールドにサイズまたは位置がありません。"},
      {EntryWriteError::ZipRecordOutsideDirectory,
       "書庫の中央ディレクトリにないレコードです（書庫内ファイルのデータの一部です）。"},
      {EntryWriteError::ZipLocalHeaderOverlaps,
       "ローカルヘッダーが他の書庫内ファイルの範囲内にあるため変更していません（書き換えるとそのファイルが壊れます）。"},
      {EntryWriteError::ChangedSinceListing, "一覧を表示した後で書庫が変更されたため、変更していません。"},
      {EntryWriteError::ZipEncryptedWithDescriptor,
       "暗号化されていて、更新日時がパスワードの確認に使われているため変更できません。"},
      {EntryWriteError::LzhLevelUnsupported, "対応していないヘッダーレベルです。"},
      {EntryWriteError::LzhChecksumMismatch,
       "ヘッダーのチェックサムまたは CRC が合いません（一覧の後で書庫が変更された可能性があります）。"},
      {EntryWriteError::LzhMalformed, "ヘッダーが壊れています。"},
      {EntryWriteError::UnixTimeOverflow,
       "この書庫内ファイルの Unix 時刻には 2106/02/07 06:28:15 (UTC) より後の日時を記録できません。"},
      {EntryWriteError::IoFailed, "読み書きに失敗したため変更していません: " + cause},
      {EntryWriteError::HalfWritten,
       "書き込みに失敗し、元に戻すこともできませんでした。このヘッダーは壊れている可能性があります: " + cause},
  };
  ExpectOneRowPerValue(rows);
  std::set<std::string> seen;
  for (const Row& row : rows) {
    const std::string text = EntryErrorText(EntryFailure{row.value, 0, kNoSuchFile});
    EXPECT_EQ(text, row.text) << static_cast<int>(row.value);
    EXPECT_TRUE(seen.insert(text).second) << "two errors, one text: " << text;
  }
  const auto past = static_cast<EntryWriteError>(rows.size());
  EXPECT_EQ(EntryErrorText(EntryFailure{past, 0, kNoSuchFile}), "変更できませんでした。");
}

TEST(EntryMessages, LeftAloneFieldsNameTheirKindRecordAndReason) {
  struct Row {
    LeftAloneReason value;
    std::string text;
  };
  const std::vector<Row> reasons{
      {LeftAloneReason::PastExtraField, "拡張フィールドの終わりを越えています"},
      {LeftAloneReason::TooShort, "日時の途中で切れています"},
      {LeftAloneReason::NtfsTimesSize, "日時の属性が 24 バイトではありません"},
      {LeftAloneReason::KindNotWritten, "この種類の日時は書き換えられません"},
  };
  ExpectOneRowPerValue(reasons);
  const std::string lead = "書き換えていない日時フィールドがあります（展開するツールによっては元の日時になります）: ";
  for (const Row& row : reasons) {
    EXPECT_EQ(LeftAloneText({{TimeFieldKind::LzhOs2Attributes, std::nullopt, row.value}}),
              lead + "0x7F（" + row.text + "）");
  }
  EXPECT_EQ(LeftAloneText({{TimeFieldKind::LzhOs2Attributes, std::nullopt, static_cast<LeftAloneReason>(4)}}),
            lead + "0x7F（書き換えられません）");

  // ZIP fields say which record holds them; several are joined in the order given.
  EXPECT_EQ(LeftAloneText({{TimeFieldKind::ZipExtendedTimestamp, ZipRecordKind::Central, LeftAloneReason::TooShort},
                           {TimeFieldKind::ZipNtfs, ZipRecordKind::Local, LeftAloneReason::NtfsTimesSize}}),
            lead +
                "UT（セントラルディレクトリ: 日時の途中で切れています）、NTFS（ローカルヘッダー: 日時の属性が 24 "
                "バイトではありません）");
}

TEST(ArchiveMessages, FileErrorsSayWhatFailed) {
  struct Case {
    const char* what;
    FileFailure error;
    std::string text;
  };
  const Case cases[] = {
      {"lock held elsewhere", {FileOp::Lock, EWOULDBLOCK}, "他のプログラムが書庫を使用中です。"},
      {"lock held elsewhere (EAGAIN)", {FileOp::Lock, EAGAIN}, "他のプログラムが書庫を使用中です。"},
      {"a lock that failed otherwise", {FileOp::Lock, ENOLCK}, "ロックを使用できません。"},
      {"not a regular file", NotRegularFileFailure(),
       "通常のファイルではありません（フォルダー、デバイス、FIFO などは書庫として開けません）。"},
      {"short read", {FileOp::Read, 0}, "ファイルの終わりに達しました。"},
      {"short write", {FileOp::Write, 0}, "書き込みが途中で止まりました。"},
      {"a failed call", {FileOp::Open, EACCES}, "アクセスが拒否されました。"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileErrorText(c.error), c.text) << c.what;
  EXPECT_EQ(FlushErrorText({FileOp::Flush, EIO}),
            "書き込んだ内容をディスクに書き出せませんでした: 入出力エラーが発生しました。");
}

TEST(ArchiveMessages, ScanAndArchiveTimeFailuresHaveTheirTexts) {
  EXPECT_EQ(ScanFailureText({ScanError::CannotOpen, {FileOp::Open, ENOENT}}), "ファイルまたはフォルダーがありません。");
  EXPECT_EQ(ScanFailureText({ScanError::CannotOpen, NotRegularFileFailure()}), kNotRegularFileText);
  EXPECT_EQ(ReadFailureText({4096, EIO}), "入出力エラーが発生しました。");
  EXPECT_EQ(ScanFailureText({static_cast<ScanError>(1), {}}), kCannotOpenText);

  struct Row {
    ArchiveTimeError value;
    std::string text;
  };
  const std::vector<Row> rows{
      {ArchiveTimeError::PickedTimeOutOfRange,
       "日時は 1980/01/01 00:00:00 から 2107/12/31 23:59:59 の範囲で指定してください。"},
      {ArchiveTimeError::FileFailed, "他のプログラムが書庫を使用中です。"},
  };
  ExpectOneRowPerValue(rows);
  const ChangeOpenFailure locked = MakeChangeOpenFailure(FileFailure{FileOp::Lock, EWOULDBLOCK});
  for (const Row& row : rows) {
    EXPECT_EQ(ArchiveTimeErrorText({row.value, locked, {}}), row.text);
  }
}

// The journal's words: every way a change's open can be stood in the way of, every outcome of
// a recovery that the user is told, and every reason an undo is refused, each with its own
// text that names the journal where there is one.
TEST(JournalMessages, EveryJournalValueHasItsText) {
  const std::string path = "/tmp/a.zip.velmor-journal";
  std::set<std::string> seen;
  for (const JournalProblem problem : {JournalProblem::None, JournalProblem::CannotCreate, JournalProblem::NameTaken,
                                       JournalProblem::RecoveryFailed}) {
    const ChangeOpenFailure error = MakeChangeOpenFailure(FileFailure{FileOp::Open, EACCES}, problem, path);
    const std::string text = ChangeOpenErrorText(error);
    EXPECT_TRUE(seen.insert(text).second) << text;
    EXPECT_EQ(text.find(path) != std::string::npos, problem != JournalProblem::None) << text;
  }
  for (const RecoveryKind kind : {RecoveryKind::RolledBack, RecoveryKind::LeftAlone, RecoveryKind::Failed}) {
    RecoveryReport report;
    report.kind = kind;
    report.found = JournalFound::OtherFile;
    EXPECT_TRUE(seen.insert(RecoveryText(report, path)).second);
  }
  for (const RecoveryKind quiet : {RecoveryKind::Nothing, RecoveryKind::Discarded}) {
    RecoveryReport report;
    report.kind = quiet;
    EXPECT_EQ(RecoveryText(report, path), "");
  }
  for (const UndoError kind : {UndoError::NoRecord, UndoError::Damaged, UndoError::OtherFile, UndoError::ChangedSince,
                               UndoError::WriteFailed}) {
    EXPECT_TRUE(seen.insert(UndoErrorText({kind, std::nullopt, -1})).second);
  }
  CommitReport rolledBack;
  rolledBack.flushError = FileFailure{FileOp::Flush, EIO};
  rolledBack.rolledBack = true;
  EXPECT_NE(CommitText(rolledBack, path).find("変更前の状態に戻しました"), std::string::npos);
  EXPECT_EQ(CommitText(CommitReport{}, path), "");
  EXPECT_NE(InterruptedText(false, path).find(path), std::string::npos);
}

}  // namespace
}  // namespace velmor
