/*
 * Keeps the user-visible texts together as UTF-8 literals, so that code showing them converts them
 * with QString::fromUtf8 first. The source must therefore be compiled with UTF-8 as the encoding
 * of narrow strings.
 */
#pragma once
// The viewer's Japanese texts: its captions, and its descriptions of what went wrong as
// HH_GET_LAST_ERROR hands them out. %1 and %2 are filled in with QString::arg.

namespace velmor::help {

inline constexpr const char* kFileMissingText = "ヘルプ ファイル \"%1\" が見つかりません。";
inline constexpr const char* kFileNotRegularText =
    "\"%1\" は通常のファイルではないため、ヘルプ ファイルとして開けません。";
inline constexpr const char* kFileUnreadableText = "ヘルプ ファイル \"%1\" を読み取れません。";
inline constexpr const char* kFileNotChmText =
    "ヘルプ ファイル \"%1\" を開けません。コンパイル済み HTML ヘルプ ファイルではないか、壊れています。";
inline constexpr const char* kNoContextMapText = "ヘルプ ファイル \"%1\" にはコンテキスト番号の対応表がありません。";
// Here and in the next text %1 is what was looked for and %2 the file, while the file texts above
// take the file as %1. Arguments have to be given in that order.
inline constexpr const char* kUnknownContextText = "コンテキスト番号 %1 はヘルプ ファイル \"%2\" にありません。";
inline constexpr const char* kTopicMissingText = "トピック \"%1\" はヘルプ ファイル \"%2\" にありません。";
inline constexpr const char* kNoDefaultTopicText = "ヘルプ ファイル \"%1\" には既定のトピックがありません。";
inline constexpr const char* kPopupMissingText = "ポップアップ テキスト %1 は \"%2\" にありません。";
inline constexpr const char* kBadArgumentText = "ヘルプの要求が正しくありません (コマンド %1)。";

// The viewer's own captions.
inline constexpr const char* kBackCaption = "戻る";
inline constexpr const char* kForwardCaption = "進む";
// The keys named in this tip and the next must agree with the shortcuts that HelpWindow::BuildBar
// sets.
inline constexpr const char* kBackTip = "前に表示したページに戻る (Alt+←)";
inline constexpr const char* kForwardTip = "戻る前のページに進む (Alt+→)";
inline constexpr const char* kContentsTab = "目次";
inline constexpr const char* kIndexTab = "索引";
inline constexpr const char* kSearchTab = "検索";
inline constexpr const char* kShowCaption = "表示";
inline constexpr const char* kSearchCaption = "検索";
// "&W" makes Alt+W the label's key; it moves the focus to the line set as the label's buddy.
inline constexpr const char* kIndexFilterLabel = "キーワードを入力してください(&W):";
inline constexpr const char* kIndexFilterPlaceholder = "キーワード";
// Appears as a row of the keyword list, not as a message.
inline constexpr const char* kNoIndexText = "このヘルプ ファイルには索引がありません。";
inline constexpr const char* kChooseTopicText = "「%1」のトピックを選んでください:";
inline constexpr const char* kSearchLabel = "検索する語を入力してください(&W):";
inline constexpr const char* kSearchPlaceholder = "例: 書庫 日時";
// %1 is the number of pages found; none at all has its own text below.
inline constexpr const char* kSearchFoundText = "%1 件のトピックが見つかりました。";
inline constexpr const char* kSearchNoneText = "見つかりませんでした。";

}  // namespace velmor::help
