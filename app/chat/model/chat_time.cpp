#include "app/chat/model/chat_time.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

namespace tarn::chat {

namespace {
constexpr qint64 kMicrosPerMs = 1000;

qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
}  // namespace

std::optional<ChatTime> ChatTime::parse(const QString& text) {
  // Date, then optionally a time with seconds and a fraction, then an optional zone.
  static const QRegularExpression form(
      QStringLiteral(
          R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  QString fraction = m.captured(7).left(6);
  while (fraction.size() < 6) fraction.append(QLatin1Char('0'));
  const qint64 subMicros = fraction.toLongLong();

  const QString zone = m.captured(8);
  ChatTime t;
  QDateTime at;
  if (zone.isEmpty()) {
    t.utc_ = false;
    at = QDateTime(date, time, Qt::LocalTime);
  } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
    at = QDateTime(date, time, Qt::UTC);
  } else {
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
    if (hours > 23 || minutes > 59) return std::nullopt;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    at = QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
  }
  if (!at.isValid()) return std::nullopt;
  t.micros_ = at.toMSecsSinceEpoch() * kMicrosPerMs + subMicros;
  return t;
}

ChatTime ChatTime::fromDateTime(const QDateTime& dt) {
  ChatTime t;
  t.utc_ = dt.timeSpec() != Qt::LocalTime;
  t.micros_ = dt.toMSecsSinceEpoch() * kMicrosPerMs;
  return t;
}

QDateTime ChatTime::dateTime() const {
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(floorDiv(micros_, kMicrosPerMs), Qt::UTC);
  return utc_ ? utc : utc.toLocalTime();
}

QString ChatTime::text() const {
  const qint64 ms = floorDiv(micros_, kMicrosPerMs);
  const qint64 sub = micros_ - ms * kMicrosPerMs;
  QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  if (!utc_) at = at.toLocalTime();
  QString out = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (sub != 0) out += QStringLiteral("%1").arg(sub, 3, 10, QLatin1Char('0'));
  if (utc_) out += QLatin1Char('Z');
  return out;
}

}  // namespace tarn::chat
