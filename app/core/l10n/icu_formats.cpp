#include "app/core/l10n/icu_formats.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <mutex>

namespace tarn::core {
namespace {

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), static_cast<int32_t>(s.size()));
}

struct LocaleFormats {
  std::unique_ptr<icu::NumberFormat> decimal;
  std::unique_ptr<icu::NumberFormat> percent;
  std::unique_ptr<icu::SimpleDateFormat> date;
  std::unique_ptr<icu::SimpleDateFormat> time;
  std::unique_ptr<icu::SimpleDateFormat> monthDay;
  std::unique_ptr<icu::SimpleDateFormat> time24;
  std::unique_ptr<icu::SimpleDateFormat> time12;
  bool datesTried = false;
};

// ICU formatters are not safe for concurrent format calls; one lock guards them all.
std::mutex& formatsMutex() {
  static std::mutex m;
  return m;
}

const QSet<QString>& numberLocales() {
  static const QSet<QString> names = [] {
    QSet<QString> out;
    int32_t count = 0;
    const icu::Locale* list = icu::NumberFormat::getAvailableLocales(count);
    for (int32_t k = 0; k < count; ++k) out.insert(QString::fromLatin1(list[k].getName()));
    return out;
  }();
  return names;
}

QHash<QString, QString>& resolvedTags() {
  static QHash<QString, QString> cache;
  return cache;
}

QString resolveLocked(const QString& tag) {
  auto& cache = resolvedTags();
  if (auto it = cache.constFind(tag); it != cache.constEnd()) return *it;
  QString name = tag;
  name.replace(u'-', u'_');
  QString result = QStringLiteral("en");
  const QSet<QString>& known = numberLocales();
  const QByteArray latin = name.toLatin1();
  if (known.contains(name)) {
    result = name;
  } else {
    const icu::Locale canonical = icu::Locale::createCanonical(latin.constData());
    const QString canonicalName = QString::fromLatin1(canonical.getName());
    const QString language = QString::fromLatin1(icu::Locale(latin.constData()).getLanguage());
    if (!canonicalName.isEmpty() && known.contains(canonicalName)) {
      result = canonicalName;
    } else if (!language.isEmpty() && known.contains(language)) {
      result = language;
    }
  }
  cache.insert(tag, result);
  return result;
}

QHash<QString, std::shared_ptr<LocaleFormats>>& formatsByLocale() {
  static QHash<QString, std::shared_ptr<LocaleFormats>> cache;
  return cache;
}

LocaleFormats& formatsForLocaleLocked(const QString& name);

// Straight from the tag, so a render looks up one table.
LocaleFormats& formatsLocked(const QString& tag) {
  static QHash<QString, LocaleFormats*> byTag;
  if (auto it = byTag.constFind(tag); it != byTag.constEnd()) return **it;
  LocaleFormats& f = formatsForLocaleLocked(resolveLocked(tag));
  byTag.insert(tag, &f);
  return f;
}

LocaleFormats& formatsForLocaleLocked(const QString& name) {
  auto& cache = formatsByLocale();
  auto it = cache.find(name);
  if (it != cache.end()) return **it;
  auto f = std::make_shared<LocaleFormats>();
  const icu::Locale locale(name.toLatin1().constData());
  UErrorCode status = U_ZERO_ERROR;
  f->decimal.reset(icu::NumberFormat::createInstance(locale, UNUM_DECIMAL, status));
  if (U_FAILURE(status)) f->decimal.reset();
  status = U_ZERO_ERROR;
  f->percent.reset(icu::NumberFormat::createInstance(locale, UNUM_PERCENT, status));
  if (U_FAILURE(status)) f->percent.reset();
  cache.insert(name, f);
  return *f;
}

void ensureDates(LocaleFormats& f, const QString& tag) {
  if (f.datesTried) return;
  f.datesTried = true;
  const icu::Locale locale(resolveLocked(tag).toLatin1().constData());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status) || !gen) return;
  auto make = [&](const char16_t* skeleton) -> std::unique_ptr<icu::SimpleDateFormat> {
    UErrorCode st = U_ZERO_ERROR;
    const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString(skeleton), st);
    if (U_FAILURE(st)) return nullptr;
    auto fmt = std::make_unique<icu::SimpleDateFormat>(pattern, locale, st);
    if (U_FAILURE(st)) return nullptr;
    return fmt;
  };
  f.date = make(u"yMMMd");
  f.time = make(u"jm");
  f.monthDay = make(u"MMMd");
  f.time24 = make(u"Hm");
  f.time12 = make(u"hm");
}

std::unique_ptr<icu::TimeZone> zoneOf(const QDateTime& value) {
  switch (value.timeSpec()) {
    case Qt::UTC:
      return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(u"UTC"));
    case Qt::OffsetFromUTC: {
      const int seconds = value.offsetFromUtc();
      const int minutes = std::abs(seconds) / 60;
      const QString id = QStringLiteral("GMT%1%2:%3")
                             .arg(QChar(seconds < 0 ? u'-' : u'+'))
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
      return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(toIcu(id)));
    }
    case Qt::TimeZone:
      return std::unique_ptr<icu::TimeZone>(
          icu::TimeZone::createTimeZone(toIcu(QString::fromLatin1(value.timeZone().id()))));
    case Qt::LocalTime:
      break;
  }
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
}

std::optional<QString> formatDateTime(const QDateTime& value, const QString& tag,
                                      std::unique_ptr<icu::SimpleDateFormat> LocaleFormats::*which) {
  if (!value.isValid()) return std::nullopt;
  std::lock_guard lock(formatsMutex());
  LocaleFormats& f = formatsLocked(tag);
  ensureDates(f, tag);
  icu::SimpleDateFormat* fmt = (f.*which).get();
  if (!fmt) return std::nullopt;
  fmt->adoptTimeZone(zoneOf(value).release());
  icu::UnicodeString out;
  fmt->format(static_cast<UDate>(value.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

}  // namespace

QString numberFormatLocaleOf(const QString& tag) {
  std::lock_guard lock(formatsMutex());
  return resolveLocked(tag);
}

std::optional<QString> formatDecimal(double value, const QString& tag) {
  std::lock_guard lock(formatsMutex());
  LocaleFormats& f = formatsLocked(tag);
  if (!f.decimal) return std::nullopt;
  icu::UnicodeString out;
  f.decimal->format(value, out);
  return fromIcu(out);
}

std::optional<QString> formatDecimal(qint64 value, const QString& tag) {
  std::lock_guard lock(formatsMutex());
  LocaleFormats& f = formatsLocked(tag);
  if (!f.decimal) return std::nullopt;
  icu::UnicodeString out;
  f.decimal->format(static_cast<int64_t>(value), out);
  return fromIcu(out);
}

std::optional<QString> formatPercent(double value, const QString& tag) {
  std::lock_guard lock(formatsMutex());
  LocaleFormats& f = formatsLocked(tag);
  if (!f.percent) return std::nullopt;
  icu::UnicodeString out;
  f.percent->format(value, out);
  return fromIcu(out);
}

std::optional<QString> formatTimeWithHours(const QDateTime& value, const QString& tag, bool use24Hour) {
  return formatDateTime(value, tag, use24Hour ? &LocaleFormats::time24 : &LocaleFormats::time12);
}

std::optional<QString> formatDate(const QDateTime& value, const QString& tag) {
  return formatDateTime(value, tag, &LocaleFormats::date);
}
std::optional<QString> formatTime(const QDateTime& value, const QString& tag) {
  return formatDateTime(value, tag, &LocaleFormats::time);
}
std::optional<QString> formatMonthDay(const QDateTime& value, const QString& tag) {
  return formatDateTime(value, tag, &LocaleFormats::monthDay);
}

}  // namespace tarn::core
