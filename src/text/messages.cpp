#include "text/messages.h"

#include <algorithm>
#include <atomic>

namespace velmor {

namespace {
// Set once, at the start of the command line, before any other thread runs.
std::atomic<Language> gLanguage{Language::Japanese};
}  // namespace

void SetMessageLanguage(Language language) { gLanguage.store(language, std::memory_order_relaxed); }

Language MessageLanguage() { return gLanguage.load(std::memory_order_relaxed); }

Language UserLanguage(const Environment& environment) {
  // The order of precedence POSIX gives them for the language of messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = environment.Get(name);
    if (value && !value->empty()) return value->starts_with("ja") ? Language::Japanese : Language::English;
  }
  return Language::English;
}

const char* MessageText(MessageId id) {
  const MessageRow& row = MessageRowOf(id);
  return MessageLanguage() == Language::Japanese ? row.japanese : row.english;
}

std::string FillMessage(MessageId id, MessageValues values) {
  const std::string_view text = MessageText(id);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text, at, open - at);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    bool filled = false;
    for (const auto& [key, value] : values) {
      if (key == name) {
        out.append(value);
        filled = true;
        break;
      }
    }
    // A name without a value stays as written, where a test sees it.
    if (!filled) out.append(text, open, close - open + 1);
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

}  // namespace velmor
