#include "text/journal_messages.h"

#include "text/archive_messages.h"

namespace velmor {

namespace {
constexpr const char* kJournalKeptText =
    "変更前の内容は変更記録（ジャーナル）に残してあり、次に書庫を開いたときに元に戻ります: ";
}  // namespace

std::string ChangeOpenErrorText(const ChangeOpenError& error) {
  switch (error.journal) {
    case JournalProblem::None:
      return FileErrorText(error);
    case JournalProblem::CannotCreate:
      return "変更記録（ジャーナル）を書庫と同じフォルダーに作成できないため、変更しません: " + error.journalPath +
             "\n" + FileErrorText(error);
    case JournalProblem::NameTaken:
      return "変更記録（ジャーナル）と同じ名前のファイルが、別のファイルのものか変更記録ではないため、変更しません。"
             "確認して移動または削除してください: " +
             error.journalPath;
    case JournalProblem::RecoveryFailed:
      return "前回中断された変更を元に戻せなかったため、変更しません。" + std::string(kJournalKeptText) +
             error.journalPath + "\n" + FileErrorText(error);
  }
  return FileErrorText(error);
}

std::string RecoveryText(const RecoveryReport& report, const std::string& journalPath) {
  switch (report.kind) {
    case RecoveryKind::Nothing:
    case RecoveryKind::Discarded:
      return {};
    case RecoveryKind::RolledBack:
      return "前回の変更が途中で中断されていたため、書庫を変更前の状態に戻しました。";
    case RecoveryKind::LeftAlone:
      return report.found == JournalFound::OtherFile
                 ? "書庫の横に、別のファイル（置き換えられる前の書庫）の変更記録があります。適用せずに残しました: " +
                       journalPath
                 : "書庫の横に、変更記録と同じ名前の別のファイルがあります。そのままにしました: " + journalPath;
    case RecoveryKind::Failed:
      return "前回中断された変更を元に戻せませんでした。" + std::string(kJournalKeptText) + journalPath +
             (report.error ? "\n" + FileErrorText(*report.error) : std::string());
  }
  return {};
}

std::string HotJournalUnappliedText(const std::string& journalPath) {
  return "この書庫には途中で中断された変更が残っていますが、書き込みできないため元に戻せません。"
         "一覧は変更途中の状態かもしれません。書き込みできる状態で開き直すと元に戻ります: " +
         journalPath;
}

std::string CommitText(const CommitReport& report, const std::string& journalPath) {
  std::string text;
  if (report.flushError) {
    text += FlushErrorText(*report.flushError);
    if (report.rolledBack) text += "\n変更を取り消し、書庫を変更前の状態に戻しました。";
  }
  if (report.journalKept) {
    if (!text.empty()) text += "\n";
    text += kJournalKeptText + journalPath + "\n" + FileErrorText(*report.journalKept);
  }
  if (report.replaced) {
    if (!text.empty()) text += "\n";
    text += "変更の間に書庫が別のファイルに置き換えられました。変更は置き換えられる前のファイルに書き込まれ、"
            "今この名前にあるファイルには反映されていません。";
  }
  return text;
}

std::string InterruptedText(bool rolledBack, const std::string& journalPath) {
  if (rolledBack) return "中断されました。書庫を変更前の状態に戻しました。";
  return "中断されました。書庫を元に戻せませんでした。" + std::string(kJournalKeptText) + journalPath;
}

std::string UndoErrorText(const UndoFailure& failure) {
  switch (failure.kind) {
    case UndoError::NoRecord:
      return kNoUndoRecordText;
    case UndoError::Damaged:
      return "元に戻すための記録が壊れているため、元に戻せません。";
    case UndoError::OtherFile:
      return "記録した書庫とは別のファイルです（その後で置き換えられています）。元に戻せません。";
    case UndoError::ChangedSince:
      return "変更の後で、他のプログラムまたは別の変更によって書庫が書き換えられています。元に戻せません。";
    case UndoError::WriteFailed:
      return "読み書きに失敗したため、元に戻せませんでした。書庫は元に戻す前の状態のままです" +
             (failure.file ? ": " + FileErrorText(*failure.file) : std::string("。"));
  }
  return kNoUndoRecordText;
}

}  // namespace velmor
