// The message table: every message has words in both languages, the same placeholders in
// each, English without a Japanese character; the language follows the locale variables in
// their order of precedence, and the words the functions give follow the language.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "text/archive_messages.h"
#include "text/entry_messages.h"
#include "text/journal_messages.h"
#include "text/messages.h"
#include "text/system_error_messages.h"

namespace velmor {
namespace {

// The code points of a UTF-8 text; a byte that does not decode counts as U+FFFD.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : lead >> 5 == 0x6  ? 2
                               : lead >> 4 == 0xE  ? 3
                               : lead >> 3 == 0x1E ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) {
      points.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

// Kana, kanji, and the full-width forms and punctuation Japanese text uses.
bool IsJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool HasJapanese(std::string_view text) {
  const std::vector<char32_t> points = CodePoints(text);
  return std::any_of(points.begin(), points.end(), IsJapanese);
}

// The "{name}" placeholders of a text, each with how often it comes.
std::map<std::string, int> Placeholders(std::string_view text) {
  std::map<std::string, int> names;
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    ++names[std::string(text.substr(open + 1, close - open - 1))];
  }
  return names;
}

// Sets the language for one test and puts Japanese, the window's, back after it.
class InLanguage {
 public:
  explicit InLanguage(Language language) { SetMessageLanguage(language); }
  ~InLanguage() { SetMessageLanguage(Language::Japanese); }
};

TEST(MessageTable, EveryMessageHasBothTextsWithTheSamePlaceholders) {
  std::map<std::string, MessageId> english;
  for (std::size_t i = 0; i < kMessageCount; ++i) {
    const auto id = static_cast<MessageId>(i);
    const MessageRow& row = MessageRowOf(id);
    SCOPED_TRACE("message " + std::to_string(i) + ": " + row.english);
    EXPECT_EQ(row.id, id);
    ASSERT_NE(row.japanese, nullptr);
    ASSERT_NE(row.english, nullptr);
    EXPECT_STRNE(row.japanese, "");
    EXPECT_STRNE(row.english, "");
    EXPECT_FALSE(HasJapanese(row.english)) << "Japanese in the English text";
    EXPECT_TRUE(HasJapanese(row.japanese)) << "no Japanese in the Japanese text";
    const std::vector<char32_t> points = CodePoints(row.english);
    EXPECT_EQ(std::count(points.begin(), points.end(), U'\uFFFD'), 0) << "the English text is not UTF-8";
    EXPECT_EQ(Placeholders(row.japanese), Placeholders(row.english));
    // Two messages in one English wording would be one message told two ways in Japanese.
    const auto [other, fresh] = english.emplace(row.english, id);
    EXPECT_TRUE(fresh) << "the same English as message " << static_cast<int>(other->second);
  }
}

TEST(MessageTable, PlaceholdersAreFilledAndOthersKept) {
  InLanguage english(Language::English);
  // A value is put in as it is, braces and all.
  EXPECT_EQ(FillMessage(MessageId::NoEntryNamed, {{"name", "a{b}.txt"}}),
            "no entry is listed with the name 'a{b}.txt'");
  EXPECT_EQ(FillMessage(MessageId::VariableTooLarge, {{"value", "99"}, {"variable", "SOURCE_DATE_EPOCH"}}),
            "SOURCE_DATE_EPOCH is too large: '99'");
  // A value left out shows its placeholder rather than nothing.
  EXPECT_EQ(FillMessage(MessageId::NoEntryNamed, {}), "no entry is listed with the name '{name}'");
}

// A locale of a test's own: the variables it sets, nothing else.
class FakeEnvironment final : public Environment {
 public:
  explicit FakeEnvironment(std::map<std::string, std::string> variables) : variables_(std::move(variables)) {}
  std::optional<std::string> Get(const char* name) const override {
    const auto found = variables_.find(name);
    if (found == variables_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::string, std::string> variables_;
};

TEST(MessageLanguage, TheFirstSetLocaleVariableChoosesIt) {
  struct Case {
    std::map<std::string, std::string> variables;
    Language language;
  };
  const Case cases[] = {
      {{}, Language::English},
      {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LANG", "ja_JP.eucJP"}}, Language::Japanese},
      {{{"LANG", "ja"}}, Language::Japanese},
      {{{"LANG", "C"}}, Language::English},
      {{{"LANG", "POSIX"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}}, Language::English},
      {{{"LANG", "C.UTF-8"}}, Language::English},
      // LC_ALL before LC_MESSAGES before LANG, whichever way they point.
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
      {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "C"}}, Language::Japanese},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::English},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
      {{{"LC_MESSAGES", "C"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
      // An empty variable is passed over.
      {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
      {{{"LC_ALL", ""}, {"LANG", "C"}}, Language::English},
      // Other variables do not choose it.
      {{{"LC_CTYPE", "ja_JP.UTF-8"}, {"LANGUAGE", "ja"}}, Language::English},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [name, value] : c.variables) trace += name + "=" + value + " ";
    EXPECT_EQ(UserLanguage(FakeEnvironment(c.variables)), c.language) << trace;
  }
}

// The window never sets a language: it gets the Japanese it has always shown.
TEST(MessageLanguage, JapaneseUntilSet) {
  EXPECT_EQ(MessageLanguage(), Language::Japanese);
  EXPECT_STREQ(MessageText(MessageId::CannotOpen), kCannotOpenText);
}

// Our own words for the errors a listing or a change meets, in each language; the C
// library's, with the number, for any other.
TEST(SystemErrorMessages, KnownErrorsHaveTheirOwnWordsInBothLanguages) {
  const int known[] = {EACCES,  EPERM,     ENOENT,       ENOTDIR, EISDIR, EROFS,  ENOSPC,  EDQUOT, EIO,   EBUSY,
                       ETXTBSY, EAGAIN,    ENAMETOOLONG, ELOOP,   EMFILE, ENFILE, EFBIG,   EINVAL, EINTR, ENXIO,
                       ENODEV,  EOVERFLOW, EXDEV,        ESTALE,  EEXIST, ENOLCK, ENOTSUP, ENOMEM, EPIPE, EBADF};
  for (const int number : known) {
    SCOPED_TRACE(std::strerror(number));
    const std::string japanese = SystemErrorText(number);
    std::string english;
    {
      InLanguage inEnglish(Language::English);
      english = SystemErrorText(number);
    }
    EXPECT_TRUE(HasJapanese(japanese)) << japanese;
    EXPECT_FALSE(HasJapanese(english)) << english;
    EXPECT_EQ(english.find(std::to_string(number)), std::string::npos) << "a number instead of words: " << english;
  }
  EXPECT_EQ(SystemErrorText(EACCES), "アクセスが拒否されました。");
  EXPECT_EQ(SystemErrorText(EWOULDBLOCK), SystemErrorText(EAGAIN));

  const std::string other = std::strerror(ENOEXEC);
  EXPECT_EQ(SystemErrorText(ENOEXEC), other + "（エラー番号 " + std::to_string(ENOEXEC) + "）");
  InLanguage inEnglish(Language::English);
  EXPECT_EQ(SystemErrorText(ENOEXEC), other + " (error " + std::to_string(ENOEXEC) + ")");
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory.");
}

// The functions the window and the command line share speak the language set, to the
// system's reason under a message.
TEST(MessageLanguage, SharedFunctionsSpeakTheLanguageSet) {
  const FileFailure denied{FileOp::Open, EACCES};
  const ChangeOpenFailure cannotCreate =
      MakeChangeOpenFailure(denied, JournalProblem::CannotCreate, "/tmp/a.zip.velmor-journal");
  const LeftAloneTimeField cut{TimeFieldKind::ZipNtfs, ZipRecordKind::Local, LeftAloneReason::TooShort};
  EXPECT_EQ(FileErrorText(denied), "アクセスが拒否されました。");
  EXPECT_EQ(ChangeOpenErrorText(cannotCreate),
            "変更記録（ジャーナル）を書庫と同じフォルダーに作成できないため、変更しません: /tmp/a.zip.velmor-journal\n"
            "アクセスが拒否されました。");

  InLanguage english(Language::English);
  EXPECT_EQ(FileErrorText(denied), "Permission denied.");
  EXPECT_EQ(FileErrorText({FileOp::Lock, EWOULDBLOCK}), "Another program is using the archive.");
  EXPECT_EQ(ChangeOpenErrorText(cannotCreate),
            "Nothing is changed: the rollback journal cannot be made in the archive's folder: "
            "/tmp/a.zip.velmor-journal\nPermission denied.");
  EXPECT_EQ(EntryErrorText(EntryFailure{EntryWriteError::IoFailed, 0, FileFailure{FileOp::Write, ENOSPC}}),
            "Not changed: a read or write failed: No space left on device.");
  EXPECT_EQ(LeftAloneText({cut, cut}),
            "Some time fields were not written (some extractors will apply their old times): "
            "NTFS (local header: cut off inside a time), NTFS (local header: cut off inside a time)");
  EXPECT_EQ(InterruptedText(false, "/j"),
            "Interrupted. The archive could not be taken back. The old contents are kept in the rollback journal and "
            "go back the next time the archive is opened: /j");
  EXPECT_EQ(UndoErrorText({UndoError::WriteFailed, FileFailure{FileOp::Write, EIO}, -1}),
            "A read or write failed, so nothing was undone; the archive is as it was before the undo: "
            "Input/output error.");
}

}  // namespace
}  // namespace velmor
