#include "text/entry_messages.h"

#include "text/archive_messages.h"

namespace velmor {

std::string EntryErrorText(const EntryError& error) {
  const std::string cause = error.file ? FileErrorText(*error.file) : std::string();
  switch (error.kind) {
    case EntryWriteError::PickedTimeOutOfRange:
      return kPickedTimeRangeText;
    case EntryWriteError::NoHeaderAtPosition:
      return "この位置に書庫内ファイルのヘッダーがありません（一覧の後で書庫が変更された可能性があります）。";
    case EntryWriteError::HeaderPastEndOfFile:
      return "ヘッダーがファイルの終わりを越えています（一覧の後で書庫が変更された可能性があります）。";
    case EntryWriteError::ZipLocalHeaderMissing:
      return "ローカルヘッダーが見つかりません。";
    case EntryWriteError::ZipLocalNameMismatch:
      return "ローカルヘッダーの名前が中央ディレクトリの名前と一致しません。";
    case EntryWriteError::ZipExtraValueMissing:
      return "ZIP64 拡張フィールドにサイズまたは位置がありません。";
    case EntryWriteError::ZipRecordOutsideDirectory:
      return "書庫の中央ディレクトリにないレコードです（書庫内ファイルのデータの一部です）。";
    case EntryWriteError::ZipLocalHeaderOverlaps:
      return "ローカルヘッダーが他の書庫内ファイルの範囲内にあるため変更していません（書き換えるとそのファイルが壊れます）。";
    case EntryWriteError::ChangedSinceListing:
      return "一覧を表示した後で書庫が変更されたため、変更していません。";
    case EntryWriteError::ZipEncryptedWithDescriptor:
      return "暗号化されていて、更新日時がパスワードの確認に使われているため変更できません。";
    case EntryWriteError::LzhLevelUnsupported:
      return "対応していないヘッダーレベルです。";
    case EntryWriteError::LzhChecksumMismatch:
      return "ヘッダーのチェックサムまたは CRC が合いません（一覧の後で書庫が変更された可能性があります）。";
    case EntryWriteError::LzhMalformed:
      return "ヘッダーが壊れています。";
    case EntryWriteError::UnixTimeOverflow:
      return "この書庫内ファイルの Unix 時刻には 2106/02/07 06:28:15 (UTC) より後の日時を記録できません。";
    case EntryWriteError::IoFailed:
      return "読み書きに失敗したため変更していません: " + cause;
    case EntryWriteError::HalfWritten:
      return "書き込みに失敗し、元に戻すこともできませんでした。このヘッダーは壊れている可能性があります: " + cause;
  }
  return "変更できませんでした。";
}

namespace {

const char* RecordText(ZipRecordKind record) {
  switch (record) {
    case ZipRecordKind::Central:
      return "セントラルディレクトリ";
    case ZipRecordKind::Local:
      return "ローカルヘッダー";
  }
  return "ローカルヘッダー";
}

const char* LeftAloneReasonText(LeftAloneReason reason) {
  switch (reason) {
    case LeftAloneReason::PastExtraField:
      return "拡張フィールドの終わりを越えています";
    case LeftAloneReason::TooShort:
      return "日時の途中で切れています";
    case LeftAloneReason::NtfsTimesSize:
      return "日時の属性が 24 バイトではありません";
    case LeftAloneReason::KindNotWritten:
      return "この種類の日時は書き換えられません";
  }
  return "書き換えられません";
}

}  // namespace

std::string LeftAloneText(const std::vector<LeftAloneTimeField>& fields) {
  std::string text = "書き換えていない日時フィールドがあります（展開するツールによっては元の日時になります）: ";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) text += "、";
    text += TimeFieldKindName(fields[i].kind);
    text += "（";
    if (fields[i].record) {
      text += RecordText(*fields[i].record);
      text += ": ";
    }
    text += LeftAloneReasonText(fields[i].reason);
    text += "）";
  }
  return text;
}

}  // namespace velmor
