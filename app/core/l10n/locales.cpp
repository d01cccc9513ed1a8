#include "app/core/l10n/locales.h"

#include "app/core/l10n/localizer.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>

#include <stdexcept>
#include <utility>

namespace tarn::core {
namespace {

constexpr std::pair<const char*, const char*> kDeprecatedLanguages[] = {
    {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},   {"aam", "aas"}, {"adp", "dz"},
    {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"}, {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"},
    {"cmk", "xch"}, {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"}, {"gfx", "vaj"},
    {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"}, {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"},
    {"kgc", "tdf"}, {"kgh", "kml"}, {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
    {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"}, {"meg", "cir"}, {"mst", "mry"},
    {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"}, {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"},
    {"pcr", "adx"}, {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"}, {"puz", "pub"},
    {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"}, {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"},
    {"tlw", "weo"}, {"tmp", "tyj"}, {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
    {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"}, {"ymt", "mtm"}, {"yos", "zom"},
    {"yuu", "yug"},
};

constexpr std::pair<const char*, const char*> kDeprecatedRegions[] = {
    {"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"}, {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"},
};

QString replaceLanguage(const QString& language) {
  const QString lower = language.toLower();
  return deprecatedLanguageSubtags().value(lower, lower);
}

bool isAsciiLetters(QStringView s) {
  for (QChar c : s) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  }
  return true;
}

bool isAsciiUpperLetters(QStringView s) {
  for (QChar c : s) {
    if (c < u'A' || c > u'Z') return false;
  }
  return true;
}

struct RegionalValues {
  std::optional<QString> regionCode;
  std::optional<QString> numberFormatStyle;
  std::optional<QString> currencyCode;
};

RegionalValues& regional() {
  static RegionalValues v;
  return v;
}

std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString()) return v.toString();
  return std::nullopt;
}

}  // namespace

QString LocaleId::languageTag() const {
  QString out = language;
  if (!script.isEmpty()) out += u'-' + script;
  if (!region.isEmpty()) out += u'-' + region;
  return out;
}

const std::vector<BuiltInLocale>& builtInLocales() {
  static const std::vector<BuiltInLocale> list = {
      {QStringLiteral("en"), QStringLiteral("English"), {QStringLiteral("en"), {}, {}}},
      {QStringLiteral("es-MX"), QStringLiteral("Español (México)"), {QStringLiteral("es"), {}, QStringLiteral("MX")}},
      {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)"), {QStringLiteral("pt"), {}, QStringLiteral("BR")}},
      {QStringLiteral("fr"), QStringLiteral("Français"), {QStringLiteral("fr"), {}, {}}},
      {QStringLiteral("de"), QStringLiteral("Deutsch"), {QStringLiteral("de"), {}, {}}},
      {QStringLiteral("it"), QStringLiteral("Italiano"), {QStringLiteral("it"), {}, {}}},
      {QStringLiteral("ru"), QStringLiteral("Русский"), {QStringLiteral("ru"), {}, {}}},
      {QStringLiteral("zh-Hans"), QStringLiteral("简体中文"), {QStringLiteral("zh"), QStringLiteral("Hans"), {}}},
      {QStringLiteral("ja"), QStringLiteral("日本語"), {QStringLiteral("ja"), {}, {}}},
  };
  return list;
}

const QHash<QString, QString>& deprecatedLanguageSubtags() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    for (const auto& [from, to] : kDeprecatedLanguages) m.insert(QString::fromLatin1(from), QString::fromLatin1(to));
    return m;
  }();
  return map;
}

const QHash<QString, QString>& deprecatedRegionSubtags() {
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    for (const auto& [from, to] : kDeprecatedRegions) m.insert(QString::fromLatin1(from), QString::fromLatin1(to));
    return m;
  }();
  return map;
}

LocaleId resolveSupportedLocale(const QString& tag) {
  for (const BuiltInLocale& b : builtInLocales()) {
    if (b.tag.compare(tag, Qt::CaseInsensitive) == 0) return b.locale;
  }
  LocaleId out;
  qsizetype start = 0;
  bool first = true;
  for (qsizetype k = 0; k <= tag.size(); ++k) {
    if (k < tag.size() && tag[k] != u'-' && tag[k] != u'_') continue;
    const QString part = tag.mid(start, k - start);
    start = k + 1;
    if (first) {
      out.language = part.toLower();
      first = false;
      continue;
    }
    if (part.size() == 4 && isAsciiLetters(part) && out.script.isEmpty() && out.region.isEmpty()) {
      out.script = part.left(1).toUpper() + part.mid(1).toLower();
    } else if (out.region.isEmpty() && ((part.size() == 2 && isAsciiLetters(part)) || part.size() == 3)) {
      bool numeric = false;
      if (part.size() == 3) part.toInt(&numeric);
      if (part.size() == 2 || numeric) out.region = part.toUpper();
    }
  }
  return out;
}

std::optional<QString> builtInTagForLanguage(const LocaleId& locale) {
  const QString language = replaceLanguage(locale.language);
  for (const BuiltInLocale& b : builtInLocales()) {
    if (replaceLanguage(b.locale.language) == language) return b.tag;
  }
  return std::nullopt;
}

std::optional<QString> builtInTagOf(const QString& tag) {
  QString dashed = tag;
  dashed.replace(u'_', u'-');
  for (const BuiltInLocale& b : builtInLocales()) {
    if (b.tag.compare(dashed, Qt::CaseInsensitive) == 0) return b.tag;
  }
  return std::nullopt;
}

std::optional<QString> resolveLocaleTag(const LocaleId& screenLocale) {
  const QString language = replaceLanguage(screenLocale.language);
  QString tag = language;
  if (!screenLocale.script.isEmpty()) {
    tag += u'-' + screenLocale.script;
  } else if (!screenLocale.region.isEmpty()) {
    tag += u'-' + deprecatedRegionSubtags().value(screenLocale.region.toUpper(), screenLocale.region);
  }
  if (auto b = builtInTagOf(tag)) return b;
  if (auto b = builtInTagOf(language)) return b;
  return std::nullopt;
}

std::optional<QString> matchServerTag(const QStringList& serverTags, const LocaleId& locale) {
  const QString wanted = locale.languageTag();
  for (const QString& t : serverTags) {
    if (t.compare(wanted, Qt::CaseInsensitive) == 0) return t;
    if (resolveSupportedLocale(t).languageTag().compare(wanted, Qt::CaseInsensitive) == 0) return t;
  }
  return std::nullopt;
}

QString catalogueTagFor(const QStringList& serverTags, const LocaleId& locale) {
  if (auto t = matchServerTag(serverTags, locale)) return *t;
  if (auto t = builtInTagForLanguage(locale)) return *t;
  return locale.languageTag();
}

bool isLocaleSupported(const QStringList& serverTags, const LocaleId& locale) {
  return matchServerTag(serverTags, locale).has_value() || builtInTagForLanguage(locale).has_value();
}

std::vector<LocaleId> supportedLocales(const QStringList& uploadedTags) {
  std::vector<LocaleId> out;
  for (const BuiltInLocale& b : builtInLocales()) out.push_back(b.locale);
  for (const QString& t : uploadedTags) out.push_back(resolveSupportedLocale(t));
  return out;
}

namespace {
std::optional<LocaleId> findMatch(const LocaleId& wanted, const std::vector<LocaleId>& supported) {
  const QString tag = wanted.languageTag();
  for (const LocaleId& s : supported) {
    if (s.languageTag().compare(tag, Qt::CaseInsensitive) == 0) return s;
  }
  if (auto builtIn = builtInTagForLanguage(wanted)) {
    const LocaleId parsed = resolveSupportedLocale(*builtIn);
    for (const LocaleId& s : supported) {
      if (s == parsed) return s;
    }
  }
  return std::nullopt;
}
}  // namespace

LocaleId resolveAppLocale(const std::optional<std::vector<LocaleId>>& preferred, const std::vector<LocaleId>& supported,
                          const std::optional<QString>& fallbackTag) {
  if (preferred) {
    for (const LocaleId& p : *preferred) {
      if (auto m = findMatch(p, supported)) return *m;
    }
  }
  if (fallbackTag && !fallbackTag->trimmed().isEmpty()) {
    if (auto m = findMatch(resolveSupportedLocale(*fallbackTag), supported)) return *m;
  }
  return LocaleId{QStringLiteral("en"), {}, {}};
}

std::vector<LocaleId> systemPreferredLocales() {
  std::vector<LocaleId> out;
  for (const QString& name : QLocale::system().uiLanguages()) out.push_back(resolveSupportedLocale(name));
  return out;
}

std::vector<ServerLocale> parseServerLocales(const QByteArray& body) {
  std::vector<ServerLocale> out;
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return out;
  const QJsonValue list = doc.object().value(QLatin1String("locales"));
  if (!list.isArray()) return out;
  for (const QJsonValue& entry : list.toArray()) {
    if (!entry.isObject()) continue;
    const QJsonObject o = entry.toObject();
    if (o.value(QLatin1String("source")).toString() != u"uploaded") continue;
    const QJsonValue locale = o.value(QLatin1String("locale"));
    if (!locale.isString() || !o.value(QLatin1String("name")).isString()) continue;
    if (builtInTagOf(locale.toString())) continue;
    out.push_back(ServerLocale{locale.toString()});
  }
  return out;
}

RegionalFormats RegionalFormats::fromJson(const QJsonObject& o) {
  const QJsonValue language = o.value(QLatin1String("language"));
  if (!language.isString()) throw std::invalid_argument("RegionalFormats: missing \"language\"");
  RegionalFormats r;
  r.language = language.toString();
  r.currency = optionalText(o, "currency");
  r.numberFormat = optionalText(o, "number_format");
  r.country = optionalText(o, "country");
  return r;
}

std::optional<QString> regionCode() { return regional().regionCode; }
std::optional<QString> numberFormatStyle() { return regional().numberFormatStyle; }
std::optional<QString> currencyCode() { return regional().currencyCode; }

void applyRegionalFormats(const std::optional<RegionalFormats>& formats) {
  RegionalValues& v = regional();
  v = RegionalValues{};
  if (!formats) return;
  if (formats->currency) {
    const QString c = formats->currency->trimmed().toUpper();
    if (c.size() == 3 && isAsciiUpperLetters(c)) v.currencyCode = c;
  }
  if (formats->numberFormat) {
    const QString& s = *formats->numberFormat;
    if (s == u"1,234.56" || s == u"1.234,56" || s == u"1 234,56") v.numberFormatStyle = s;
  }
  const QString country = formats->country ? formats->country->trimmed().toUpper() : QString();
  if (country.size() == 2 && isAsciiUpperLetters(country)) {
    v.regionCode = country;
  } else {
    QString normalized = formats->language;
    normalized.replace(u'_', u'-');
    const QStringList parts = normalized.split(u'-');
    if (parts.size() >= 2) {
      const QString last = parts.last().toUpper();
      if (last.size() == 2 && isAsciiUpperLetters(last)) v.regionCode = last;
    }
  }
}

QCoro::Task<std::optional<RegionalFormats>> loadRegionalFormats(bool hasUserSession,
                                                                std::function<QCoro::Task<QJsonObject>()> loadProfile) {
  if (!hasUserSession) {
    applyRegionalFormats(std::nullopt);
    co_return std::nullopt;
  }
  QCoro::Task<platform::Outcome<std::optional<RegionalFormats>>> reading =
      platform::outcomeOf([&loadProfile]() -> QCoro::Task<std::optional<RegionalFormats>> {
        QCoro::Task<QJsonObject> loading = loadProfile();
        const QJsonObject profile = co_await std::move(loading);
        const QJsonValue region = profile.value(QLatin1String("region"));
        if (!region.isObject()) co_return std::nullopt;
        co_return RegionalFormats::fromJson(region.toObject());
      });
  const platform::Outcome<std::optional<RegionalFormats>> formats = co_await std::move(reading);
  if (!formats) {
    qInfo().noquote() << "[l10n] the regional formats were not read:" << platform::describeError(formats.failure());
    co_return std::nullopt;
  }
  applyRegionalFormats(formats.value());
  co_return formats.value();
}

QString captionLanguageTag(const QString& locale) {
  QString code = QLocale(locale).name().section(u'_', 0, 0).toLower();
  if (code.isEmpty() || code == u"c") code = locale.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
  code = deprecatedLanguageSubtags().value(code, code);
  if (code == u"es") return QStringLiteral("es-MX");
  if (code == u"pt") return QStringLiteral("pt-BR");
  if (code == u"zh") return QStringLiteral("zh-Hans");
  return code;
}

QString currentCaptionLanguageTag() { return captionLanguageTag(currentLocaleTag().value_or(QLocale().name())); }

}  // namespace tarn::core
