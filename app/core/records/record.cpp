#include "app/core/records/record_io.h"

#include "app/types/enums/date_time.h"

#include <cmath>

namespace tarn::core::records {

std::optional<ServerTime> ServerTime::parse(const QString& text) {
  if (!types::parseDateTimeOrNull(text)) return std::nullopt;
  return ServerTime(text);
}

void Slot::fail(const char* problem) const {
  throw core::DecodeError(
      QStringLiteral("%1: \"%2\" %3").arg(record_, QLatin1String(key_), QLatin1String(problem)).toStdString());
}

void Slot::wrongKind(const char* noun) const {
  const QString problem =
      (entry_ ? QStringLiteral("holds an entry that is not ") : QStringLiteral("is not ")) + QLatin1String(noun);
  fail(problem.toLatin1().constData());
}

QString readText(const Slot& s, const QJsonValue& v) {
  if (!v.isString()) s.wrongKind("text");
  return v.toString();
}

bool readBool(const Slot& s, const QJsonValue& v) {
  if (!v.isBool()) s.wrongKind("a boolean");
  return v.toBool();
}

namespace {
double wholeNumber(const Slot& s, const QJsonValue& v, double low, double high) {
  if (!v.isDouble()) s.wrongKind("a number");
  const double d = v.toDouble();
  if (!std::isfinite(d) || d < low || d > high) s.fail("is out of range");
  if (d != std::trunc(d)) s.wrongKind("a whole number");
  return d;
}
}  // namespace

int readInt(const Slot& s, const QJsonValue& v) {
  return static_cast<int>(wholeNumber(s, v, -2147483648.0, 2147483647.0));
}

qint64 readInt64(const Slot& s, const QJsonValue& v) {
  // Whole numbers a double holds exactly.
  return static_cast<qint64>(wholeNumber(s, v, -9007199254740992.0, 9007199254740992.0));
}

double readDouble(const Slot& s, const QJsonValue& v) {
  if (!v.isDouble()) s.wrongKind("a number");
  return v.toDouble();
}

QDateTime readDateTime(const Slot& s, const QJsonValue& v) {
  const std::optional<QDateTime> parsed = types::parseDateTimeOrNull(readText(s, v));
  if (!parsed) s.wrongKind("an ISO 8601 date-time");
  return *parsed;
}

ServerTime readServerTime(const Slot& s, const QJsonValue& v) {
  const std::optional<ServerTime> t = ServerTime::parse(readText(s, v));
  if (!t) s.wrongKind("an ISO 8601 date-time");
  return *t;
}

QJsonObject readObject(const Slot& s, const QJsonValue& v) {
  if (!v.isObject()) s.wrongKind("an object");
  return v.toObject();
}

QJsonArray readArray(const Slot& s, const QJsonValue& v) {
  if (!v.isArray()) s.wrongKind("a list");
  return v.toArray();
}

QString writtenTime(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace tarn::core::records
