#pragma once
// The window's own words: captions, hints and the questions it asks. Messages shared with the
// command line come from the text library (text/archive_messages.h, text/entry_messages.h).

namespace velmor::ui {

inline constexpr const char* kApplicationTitle = "ミルトナ";
inline constexpr const char* kCaptionSeparator = " - ";

// Actions: caption and hint.
inline constexpr const char* kOpenCaption = "開く(&O)";
inline constexpr const char* kOpenHint = "開く";
inline constexpr const char* kExitCaption = "終了(&X)";
inline constexpr const char* kExitHint = "終了";
inline constexpr const char* kSelectCaption = "すべて選択(&A)";
inline constexpr const char* kSelectHint = "すべて選択";
// 編集 → 元に戻す: takes back the open archive's last change, kept in the user's state folder.
inline constexpr const char* kUndoCaption = "元に戻す(&U)";
inline constexpr const char* kUndoHint = "最後の変更を元に戻す";
inline constexpr const char* kReloadCaption = "再読み込み(&R)";
inline constexpr const char* kReloadHint = "書庫を読み直す";
// Status panel 1 when the open archive was changed, or removed, by another program.
inline constexpr const char* kArchiveChangedStatus = "書庫が変更されました。F5 で読み直せます。";
inline constexpr const char* kArchiveGoneStatus = "書庫が移動または削除されました。";
inline constexpr const char* kChangeCaption = "ミルトナ(&S)";
inline constexpr const char* kChangeHint = "ミルトナ";
inline constexpr const char* kArcChangeCaption = "書庫ファイル更新日時変更(&K)";
inline constexpr const char* kArcChangeHint = "書庫ファイル更新日時変更";

// Menus.
inline constexpr const char* kFileMenu = "ファイル(&F)";
inline constexpr const char* kEditMenu = "編集(&E)";
inline constexpr const char* kRefreshMenu = "更新(&U)";
inline constexpr const char* kHelpMenu = "ヘルプ(&H)";
inline constexpr const char* kContentsItem = "ミルトナ ヘルプ(&C)";
inline constexpr const char* kAboutItem = "バージョン情報(&A)";

// The band of the pickers and the list's columns.
inline constexpr const char* kPickerBandText = "更新日時 :";
// What a screen reader calls each picker: the band's one label would name both alike.
inline constexpr const char* kDatePickerName = "日付";
inline constexpr const char* kTimePickerName = "時刻";
inline constexpr const char* kNameColumnCaption = "ファイル名";
inline constexpr const char* kSizeColumnCaption = "サイズ";
inline constexpr const char* kTimeColumnCaption = "更新日時";

// The open dialog's one filter.
inline constexpr const char* kOpenFilter = "zip, lzh 形式書庫, 自己解凍書庫 (*.zip *.lzh *.exe)";

// Status panel 0 after a scan.
inline constexpr const char* kNothingFoundStatus = "見つかりません。";
inline constexpr const char* kFoundStatusSuffix = " 件見つかりました。";

// The change commands.
inline constexpr const char* kNothingCheckedText = "選択されていません。";
inline constexpr const char* kConfirmEntriesText = "選択された書庫内ファイルの更新日時を変更します。";
inline constexpr const char* kConfirmArchiveText = "書庫ファイルの更新日時を変更します。";
inline constexpr const char* kConfirmTimeOpen = "（→更新日時 : ";
inline constexpr const char* kConfirmTimeClose = "）";

// Reports of a change that did not go through whole.
inline constexpr const char* kEntriesNotChangedSuffix = " 件の書庫内ファイルの更新日時を変更できませんでした。";
inline constexpr const char* kEntriesPartlyChangedSuffix = " 件の書庫内ファイルは、日時の一部が変更されていません。";
inline constexpr const char* kMoreLines = "…";
inline constexpr const char* kArchiveTimeNotSetText = "書庫ファイルの更新日時を変更できませんでした。";

}  // namespace velmor::ui
