/*
 * Derives a Windows language id from the POSIX locale environment variables. UserDefaultLangId
 * picks the variable that decides, and LanguageIdOfLocale cuts its value into language and country
 * and looks them up in a fixed table. The result is 0 when no variable is set or the language is
 * not in the table.
 */
#include "version/version_user_language.h"

#include <cstdlib>

namespace velmor {

namespace {

// One table entry; the first match wins, so a row with an empty country has to follow the other
// rows of its language.
struct LanguageRow {
  std::string_view language;  // ISO 639 code
  std::string_view country;   // ISO 3166 code, empty for the language's default
  std::uint16_t id;
};

// Rows with a country first, then the language's default; one line per language.
// clang-format off
constexpr LanguageRow kLanguages[] = {
    {"ja", "", 0x0411},
    {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009}, {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809}, {"en", "", 0x0409},
    {"zh", "TW", 0x0404}, {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004}, {"zh", "MO", 0x1404},
    {"zh", "", 0x0804},
    {"ko", "", 0x0412},
    {"de", "CH", 0x0807}, {"de", "AT", 0x0C07}, {"de", "LU", 0x1007}, {"de", "", 0x0407},
    {"fr", "BE", 0x080C}, {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C}, {"fr", "", 0x040C},
    {"es", "MX", 0x080A}, {"es", "", 0x0C0A},
    {"it", "", 0x0410},
    {"pt", "BR", 0x0416}, {"pt", "", 0x0816},
    {"ru", "", 0x0419},
    {"nl", "", 0x0413},
};
// clang-format on

}  // namespace

std::uint16_t LanguageIdOfLocale(std::string_view locale) {
  // language[_COUNTRY][.charset][@modifier]
  const std::size_t end = locale.find_first_of(".@");
  const std::string_view name = locale.substr(0, end);
  const std::size_t separator = name.find('_');
  const std::string_view language = name.substr(0, separator);
  const std::string_view country = separator == std::string_view::npos ? "" : name.substr(separator + 1);
  for (const LanguageRow& row : kLanguages) {
    // "de_AT.UTF-8" matches the AT row and gives 0x0C07, while "de_DE" falls through to the
    // default 0x0407. Case matters, and "C" matches no row.
    if (row.language == language && (row.country.empty() || row.country == country)) return row.id;
  }
  return 0;
}

std::uint16_t UserDefaultLangId(const EnvironmentLookup& lookup) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = lookup(name);
    // The first variable that is set and not empty decides, even if its locale is unknown:
    // LC_ALL=C with LANG=ja_JP.UTF-8 gives 0, not Japanese.
    if (value && !value->empty()) return LanguageIdOfLocale(*value);
  }
  return 0;
}

std::uint16_t UserDefaultLangId() {
  return UserDefaultLangId([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace velmor
