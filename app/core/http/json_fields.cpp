#include "app/core/http/json_fields.h"

#include <cmath>

namespace tarn::core::json {

QJsonValue Fields::required(const char* key) const {
  const QJsonValue v = o_.value(QLatin1String(key));
  if (v.isUndefined()) fail(key, "is missing");
  return v;
}

bool Fields::absent(const char* key) const {
  const QJsonValue v = o_.value(QLatin1String(key));
  return v.isUndefined() || v.isNull();
}

void Fields::fail(const char* key, const char* problem) const {
  throw core::DecodeError(QStringLiteral("%1: \"%2\" %3")
                              .arg(record_, QLatin1String(key), QLatin1String(problem))
                              .toStdString());
}

QString Fields::text(const char* key) const {
  const QJsonValue v = required(key);
  if (!v.isString()) fail(key, "is not text");
  return v.toString();
}

std::optional<QString> Fields::optionalText(const char* key) const {
  if (absent(key)) return std::nullopt;
  return text(key);
}

bool Fields::boolean(const char* key) const {
  const QJsonValue v = required(key);
  if (!v.isBool()) fail(key, "is not a boolean");
  return v.toBool();
}

std::optional<bool> Fields::optionalBoolean(const char* key) const {
  if (absent(key)) return std::nullopt;
  return boolean(key);
}

std::optional<int> Fields::optionalInteger(const char* key) const {
  if (absent(key)) return std::nullopt;
  const QJsonValue v = o_.value(QLatin1String(key));
  if (!v.isDouble()) fail(key, "is not a number");
  const double d = v.toDouble();
  if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) fail(key, "is out of range");
  return static_cast<int>(d);
}

QDateTime Fields::dateTime(const char* key) const {
  const QString t = text(key);
  const QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!parsed.isValid()) fail(key, "is not an ISO 8601 date-time");
  return parsed;
}

std::optional<QDateTime> Fields::optionalDateTime(const char* key) const {
  if (absent(key)) return std::nullopt;
  return dateTime(key);
}

QJsonObject Fields::object(const char* key) const {
  const QJsonValue v = required(key);
  if (!v.isObject()) fail(key, "is not an object");
  return v.toObject();
}

QJsonArray Fields::array(const char* key) const {
  const QJsonValue v = required(key);
  if (!v.isArray()) fail(key, "is not a list");
  return v.toArray();
}

QList<QJsonObject> Fields::objects(const char* key) const {
  QList<QJsonObject> out;
  for (const QJsonValue& v : array(key)) {
    if (!v.isObject()) fail(key, "holds an entry that is not an object");
    out.append(v.toObject());
  }
  return out;
}

QStringList Fields::texts(const char* key) const {
  QStringList out;
  for (const QJsonValue& v : array(key)) {
    if (!v.isString()) fail(key, "holds an entry that is not text");
    out.append(v.toString());
  }
  return out;
}

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QString isoText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }
QJsonValue orNull(const std::optional<QDateTime>& v) { return v ? QJsonValue(isoText(*v)) : QJsonValue(QJsonValue::Null); }

}  // namespace tarn::core::json
