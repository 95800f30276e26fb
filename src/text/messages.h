#pragma once
// The words of a message in the language the program speaks. The window always speaks
// Japanese; the command line speaks the user's language, chosen once at its start.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "core/environment.h"
#include "text/message_id.h"

namespace velmor {

enum class Language { Japanese, English };

// The language every message is given in from now on; Japanese until it is set.
void SetMessageLanguage(Language language);
Language MessageLanguage();

// The language of the locale named by the first non-empty of LC_ALL, LC_MESSAGES and LANG:
// Japanese for a name that begins with "ja" ("ja", "ja_JP.UTF-8", "ja_JP.eucJP"), English
// for any other, and when none is set.
Language UserLanguage(const Environment& environment);

// The row of one message: its words in both languages. Placeholders read "{name}".
struct MessageRow {
  MessageId id;
  const char* japanese;
  const char* english;
};
const MessageRow& MessageRowOf(MessageId id);

// The message in the current language.
const char* MessageText(MessageId id);

// The message with each "{name}" replaced by its value.
using MessageValues = std::initializer_list<std::pair<std::string_view, std::string_view>>;
std::string FillMessage(MessageId id, MessageValues values);

}  // namespace velmor
