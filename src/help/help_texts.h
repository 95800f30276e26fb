#pragma once
// The viewer's Japanese descriptions of what went wrong, as HH_GET_LAST_ERROR hands them out.
// %1 and %2 are filled in with QString::arg.

namespace velmor::help {

inline constexpr const char* kFileMissingText = "ヘルプ ファイル \"%1\" が見つかりません。";
inline constexpr const char* kFileNotRegularText = "\"%1\" は通常のファイルではないため、ヘルプ ファイルとして開けません。";
inline constexpr const char* kFileUnreadableText = "ヘルプ ファイル \"%1\" を読み取れません。";
inline constexpr const char* kFileNotChmText =
    "ヘルプ ファイル \"%1\" を開けません。コンパイル済み HTML ヘルプ ファイルではないか、壊れています。";
inline constexpr const char* kNoContextMapText = "ヘルプ ファイル \"%1\" にはコンテキスト番号の対応表がありません。";
inline constexpr const char* kUnknownContextText = "コンテキスト番号 %1 はヘルプ ファイル \"%2\" にありません。";
inline constexpr const char* kTopicMissingText = "トピック \"%1\" はヘルプ ファイル \"%2\" にありません。";
inline constexpr const char* kNoDefaultTopicText = "ヘルプ ファイル \"%1\" には既定のトピックがありません。";
inline constexpr const char* kPopupMissingText = "ポップアップ テキスト %1 は \"%2\" にありません。";
inline constexpr const char* kBadArgumentText = "ヘルプの要求が正しくありません (コマンド %1)。";

}  // namespace velmor::help
