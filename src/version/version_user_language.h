#pragma once
// The user's default language as a Windows language identifier (GetUserDefaultLangID), from
// the locale that names the language of messages: LC_ALL, else LC_MESSAGES, else LANG.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// The identifier of a POSIX locale name ("ja_JP.UTF-8", "en_GB", "de@euro"); 0 for "C",
// "POSIX", an empty name and any language the table lacks.
std::uint16_t LanguageIdOfLocale(std::string_view locale);

// The identifier of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::uint16_t UserDefaultLangId(const EnvironmentLookup& lookup);
std::uint16_t UserDefaultLangId();  // from the process's environment

}  // namespace velmor
