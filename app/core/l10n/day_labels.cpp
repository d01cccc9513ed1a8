#include "app/core/l10n/day_labels.h"

#include "app/core/l10n/icu_formats.h"
#include "app/core/l10n/localizer.h"

namespace tarn::core {

namespace {
QString tagOr(const std::optional<QString>& tag) {
  if (tag) return *tag;
  return currentLocaleTag().value_or(QStringLiteral("en"));
}
}  // namespace

std::optional<QString> relativeDayKey(const QDate& day, const QDate& today) {
  if (!day.isValid() || !today.isValid()) return std::nullopt;
  const qint64 days = day.daysTo(today);
  if (days == 0) return QStringLiteral("app.screens.recents.today");
  if (days == 1) return QStringLiteral("app.screens.recents.yesterday");
  return std::nullopt;
}

QString relativeDayLabel(const QDate& day, const QDate& today, const std::function<QString(const QString&)>& text,
                         const std::optional<QString>& localeTag) {
  if (const std::optional<QString> key = relativeDayKey(day, today)) return text(*key);
  const std::optional<QString> date = formatDate(QDateTime(day, QTime(12, 0)), tagOr(localeTag));
  return date.value_or(day.toString(Qt::ISODate));
}

QString formatClockTime(const QDateTime& moment, const std::optional<QString>& localeTag,
                        std::optional<bool> use24Hour) {
  const QDateTime local = moment.toLocalTime();
  const QString tag = tagOr(localeTag);
  const std::optional<QString> text = use24Hour ? formatTimeWithHours(local, tag, *use24Hour) : formatTime(local, tag);
  return text.value_or(local.time().toString(QStringLiteral("HH:mm")));
}

}  // namespace tarn::core
