#pragma once
// The built-in languages, the mapping of any locale onto a catalogue tag, the choice of the
// application language, and the regional formats of the user's profile.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace tarn::core {

// A locale as the catalogues see it: language, optional script, optional region.
struct LocaleId {
  QString language;
  QString script;
  QString region;

  // The present parts joined with "-" ("zh-Hans", "pt-BR").
  QString languageTag() const;
  bool operator==(const LocaleId&) const = default;
};

struct BuiltInLocale {
  QString tag;
  QString nativeName;
  LocaleId locale;
};

// The nine built-in languages, in their fixed order.
const std::vector<BuiltInLocale>& builtInLocales();
const QHash<QString, QString>& deprecatedLanguageSubtags();
const QHash<QString, QString>& deprecatedRegionSubtags();

// A tag text as a locale; a built-in tag (ignoring case) gives that built-in locale. Never fails.
LocaleId resolveSupportedLocale(const QString& tag);

std::optional<QString> builtInTagForLanguage(const LocaleId& locale);
std::optional<QString> builtInTagOf(const QString& tag);
// The built-in tag of the language a screen is shown in, or none.
std::optional<QString> resolveLocaleTag(const LocaleId& screenLocale);

std::optional<QString> matchServerTag(const QStringList& serverTags, const LocaleId& locale);
QString catalogueTagFor(const QStringList& serverTags, const LocaleId& locale);
bool isLocaleSupported(const QStringList& serverTags, const LocaleId& locale);

// The nine built-in locales, then each uploaded tag parsed, in server order.
std::vector<LocaleId> supportedLocales(const QStringList& uploadedTags);

// preferred: the operating system's list (none when unknown); fallbackTag: the profile language.
LocaleId resolveAppLocale(const std::optional<std::vector<LocaleId>>& preferred, const std::vector<LocaleId>& supported,
                          const std::optional<QString>& fallbackTag);

// The system's preferred locales, most preferred first.
std::vector<LocaleId> systemPreferredLocales();

struct ServerLocale {
  QString locale;
  bool operator==(const ServerLocale&) const = default;
};

// The uploaded languages of a GET /api/v1/i18n reply body (built-in tags and malformed entries left out).
std::vector<ServerLocale> parseServerLocales(const QByteArray& body);

// The `region` object of the user's profile.
struct RegionalFormats {
  QString language;
  std::optional<QString> currency;
  std::optional<QString> numberFormat;
  std::optional<QString> country;

  // Throws std::invalid_argument when `language` is missing or not text.
  static RegionalFormats fromJson(const QJsonObject& o);
  bool operator==(const RegionalFormats&) const = default;
};

// Process-wide regional values (UI event loop only); none until set.
std::optional<QString> regionCode();
std::optional<QString> numberFormatStyle();
std::optional<QString> currencyCode();
// The same values under the names the money formatting reads them by.
inline std::optional<QString> regionNumberPattern() { return numberFormatStyle(); }
inline std::optional<QString> regionCurrency() { return currencyCode(); }
// Sets the three values from formats (none clears them).
void applyRegionalFormats(const std::optional<RegionalFormats>& formats);

// The body of regionalFormatsProvider: without a user session clears the values and gives none;
// otherwise loads the profile (GET /api/v1/me) through loadProfile and applies its `region`.
// A failure gives none and leaves the values as they were.
QCoro::Task<std::optional<RegionalFormats>> loadRegionalFormats(bool hasUserSession,
                                                                std::function<QCoro::Task<QJsonObject>()> loadProfile);

// The language tag of caption, transcript, translation and summary requests: old ISO codes
// mapped, then es → es-MX, pt → pt-BR, zh → zh-Hans; the region and script are never used.
QString captionLanguageTag(const QString& locale);
// The same for the application's language now.
QString currentCaptionLanguageTag();

}  // namespace tarn::core
