#include "app/core/l10n/locales.h"

#include "tests/support/qt_test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>

#include <stdexcept>

namespace tarn::core {
namespace {

LocaleId L(const char* tag) { return resolveSupportedLocale(QString::fromLatin1(tag)); }

TEST(Locales, BuiltInListAndDeprecatedTables) {
  QStringList tags;
  for (const BuiltInLocale& b : builtInLocales()) {
    tags << b.tag;
    EXPECT_EQ(b.locale.languageTag(), b.tag);
  }
  EXPECT_EQ(tags, QStringList({"en", "es-MX", "pt-BR", "fr", "de", "it", "ru", "zh-Hans", "ja"}));
  EXPECT_EQ(builtInLocales()[1].nativeName, "Español (México)");
  EXPECT_EQ(builtInLocales()[7].nativeName, "简体中文");
  EXPECT_EQ(deprecatedLanguageSubtags().size(), 78);
  EXPECT_EQ(deprecatedLanguageSubtags().value("iw"), "he");
  EXPECT_EQ(deprecatedLanguageSubtags().value("yuu"), "yug");
  EXPECT_EQ(deprecatedRegionSubtags().size(), 6);
  EXPECT_EQ(deprecatedRegionSubtags().value("DD"), "DE");
}

TEST(Locales, ResolveSupportedLocale) {
  const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
      {"ZH-hans", "zh", "Hans", ""},  {"pt_br", "pt", "", "BR"},
      {"nl", "nl", "", ""},           {"sr-latn-RS", "sr", "Latn", "RS"},
      {"es-419", "es", "", "419"},    {"en-US-POSIX", "en", "", "US"},
      {"de-CH-1996", "de", "", "CH"}, {"en-abc", "en", "", ""},
      {"x-US-Latn", "x", "", "US"},   {"", "", "", ""},
      {"EN", "en", "", ""},           {"fr--CA", "fr", "", "CA"},
  };
  for (const auto& [tag, language, script, region] : cases) {
    const LocaleId l = L(tag);
    EXPECT_EQ(l.language, language) << tag;
    EXPECT_EQ(l.script, script) << tag;
    EXPECT_EQ(l.region, region) << tag;
  }
}

TEST(Locales, BuiltInTags) {
  EXPECT_EQ(builtInTagForLanguage(L("es")), "es-MX");
  EXPECT_EQ(builtInTagForLanguage(L("pt")), "pt-BR");
  EXPECT_EQ(builtInTagForLanguage(L("zh")), "zh-Hans");
  EXPECT_EQ(builtInTagForLanguage(L("iw")), std::nullopt);
  EXPECT_EQ(builtInTagForLanguage(L("DE-at")), "de");
  EXPECT_EQ(builtInTagOf("zh_hans"), "zh-Hans");
  EXPECT_EQ(builtInTagOf("PT-br"), "pt-BR");
  EXPECT_EQ(builtInTagOf("pt"), std::nullopt);
}

TEST(Locales, ResolveLocaleTag) {
  EXPECT_EQ(resolveLocaleTag(L("en-US")), "en");
  EXPECT_EQ(resolveLocaleTag(L("es-MX")), "es-MX");
  EXPECT_EQ(resolveLocaleTag(L("es-ES")), std::nullopt);
  EXPECT_EQ(resolveLocaleTag(L("es")), std::nullopt);
  EXPECT_EQ(resolveLocaleTag(L("zh-Hans-CN")), "zh-Hans");
  EXPECT_EQ(resolveLocaleTag(L("zh-CN")), std::nullopt);
  EXPECT_EQ(resolveLocaleTag(L("ja-JP")), "ja");
  EXPECT_EQ(resolveLocaleTag(L("iw-IL")), std::nullopt);
}

TEST(Locales, ServerTagsAndCatalogueTags) {
  const QStringList none;
  const QStringList withNl{"nl"};
  for (const char* tag : {"en-GB", "pt-PT", "zh-TW", "es-AR"}) EXPECT_TRUE(isLocaleSupported(none, L(tag))) << tag;
  EXPECT_FALSE(isLocaleSupported(none, L("nl")));
  EXPECT_TRUE(isLocaleSupported(withNl, L("nl")));
  EXPECT_EQ(catalogueTagFor(none, L("es-AR")), "es-MX");
  EXPECT_EQ(catalogueTagFor(none, L("zh-Hant-TW")), "zh-Hans");
  EXPECT_EQ(catalogueTagFor(QStringList{"NL"}, L("nl")), "NL");
  EXPECT_EQ(catalogueTagFor(QStringList{"sr_latn"}, L("sr-Latn")), "sr_latn");
  EXPECT_EQ(catalogueTagFor(none, L("sv")), "sv");
  EXPECT_EQ(matchServerTag(QStringList{"nl-BE", "nl"}, L("nl")), "nl");
}

TEST(Locales, ResolveAppLocale) {
  const std::vector<LocaleId> supported = supportedLocales({"nl"});
  ASSERT_EQ(supported.size(), 10u);
  EXPECT_EQ(supported.back(), L("nl"));
  auto pick = [&](std::optional<std::vector<LocaleId>> preferred, std::optional<QString> fallback = std::nullopt) {
    return resolveAppLocale(preferred, supported, fallback).languageTag();
  };
  EXPECT_EQ(pick(std::vector{L("pt-PT")}), "pt-BR");
  EXPECT_EQ(pick(std::vector{L("de-AT")}), "de");
  EXPECT_EQ(pick(std::vector{L("zh-Hant-TW")}), "zh-Hans");
  EXPECT_EQ(pick(std::vector{L("nl-NL")}), "en");
  EXPECT_EQ(pick(std::vector{L("nl")}), "nl");
  EXPECT_EQ(pick(std::vector{L("sv"), L("fr-CA"), L("de")}), "fr");
  EXPECT_EQ(pick(std::nullopt), "en");
  EXPECT_EQ(pick(std::vector{L("sv")}, QStringLiteral("ru-RU")), "ru");
  EXPECT_EQ(pick(std::vector{L("sv")}, QStringLiteral("  ")), "en");
  EXPECT_EQ(pick(std::vector{L("it")}, QStringLiteral("ru")), "it");
}

TEST(Locales, ServerLocalesReply) {
  const QByteArray body = R"({"locales":[
      {"locale":"es-MX","name":"Español","source":"uploaded"},
      {"locale":"nl","name":"Nederlands","source":"uploaded"},
      {"locale":"sv","name":"Svenska","source":"builtin"},
      {"locale":"da","source":"uploaded"},
      {"locale":"PT_br","name":"x","source":"uploaded"},
      "junk", 7,
      {"locale":"fi","name":"Suomi","source":"uploaded","extra":true}]})";
  const auto locales = parseServerLocales(body);
  ASSERT_EQ(locales.size(), 2u);
  EXPECT_EQ(locales[0].locale, "nl");
  EXPECT_EQ(locales[1].locale, "fi");
  EXPECT_TRUE(parseServerLocales("[]").empty());
  EXPECT_TRUE(parseServerLocales(R"({"locales":{}})").empty());
  EXPECT_TRUE(parseServerLocales("not json").empty());
}

TEST(Locales, RegionalFormats) {
  auto apply = [](const char* json) {
    applyRegionalFormats(RegionalFormats::fromJson(QJsonDocument::fromJson(json).object()));
  };
  apply(R"({"language":"de","country":"de ","currency":" eur","number_format":"1.234,56"})");
  EXPECT_EQ(regionCode(), "DE");
  EXPECT_EQ(currencyCode(), "EUR");
  EXPECT_EQ(numberFormatStyle(), "1.234,56");
  apply(R"({"language":"pt-BR","country":""})");
  EXPECT_EQ(regionCode(), "BR");
  EXPECT_EQ(currencyCode(), std::nullopt);
  EXPECT_EQ(numberFormatStyle(), std::nullopt);
  apply(R"({"language":"de"})");
  EXPECT_EQ(regionCode(), std::nullopt);
  apply(R"({"language":"fr_ca","currency":"EURO","number_format":"1 234,56","country":"F1"})");
  EXPECT_EQ(regionCode(), "CA");
  EXPECT_EQ(currencyCode(), std::nullopt);
  EXPECT_EQ(numberFormatStyle(), "1 234,56");
  apply(R"({"language":"en-US","number_format":"1,234.5","currency":"u$d"})");
  EXPECT_EQ(numberFormatStyle(), std::nullopt);
  EXPECT_EQ(currencyCode(), std::nullopt);
  EXPECT_THROW(RegionalFormats::fromJson(QJsonObject{{"country", "DE"}}), std::invalid_argument);
}

TEST(Locales, RegionalFormatsLoad) {
  using tarn::test::runTask;
  auto profile = [](QJsonObject o) { return [o]() -> QCoro::Task<QJsonObject> { co_return o; }; };
  const QJsonObject de{{"region", QJsonObject{{"language", "de-AT"}, {"currency", "eur"}}}};
  auto r = runTask(loadRegionalFormats(true, profile(de)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->language, "de-AT");
  EXPECT_EQ(regionCode(), "AT");
  EXPECT_EQ(currencyCode(), "EUR");
  // A failing load leaves the values as they were.
  auto failing = []() -> QCoro::Task<QJsonObject> {
    throw std::runtime_error("offline");
    co_return QJsonObject{};
  };
  EXPECT_FALSE(runTask(loadRegionalFormats(true, failing)));
  EXPECT_EQ(regionCode(), "AT");
  // A region without a language is a failure too.
  EXPECT_FALSE(runTask(loadRegionalFormats(true, profile(QJsonObject{{"region", QJsonObject{{"country", "FR"}}}}))));
  EXPECT_EQ(regionCode(), "AT");
  // A profile without a region clears them.
  EXPECT_FALSE(runTask(loadRegionalFormats(true, profile(QJsonObject{{"name", "x"}}))));
  EXPECT_EQ(regionCode(), std::nullopt);
  EXPECT_EQ(currencyCode(), std::nullopt);
  runTask(loadRegionalFormats(true, profile(de)));
  EXPECT_FALSE(runTask(loadRegionalFormats(false, failing)));
  EXPECT_EQ(regionCode(), std::nullopt);
}

}  // namespace
}  // namespace tarn::core
