#pragma once
// Readers of single JSON members for the records of REST replies: a missing required member or
// a value of another type throws core::DecodeError naming the record and the key ("SipProfile:
// \"devices\" is missing"); optional members may be absent or null.

#include "app/core/http/cursor_page.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarn::core::json {

class Fields {
 public:
  // `record` names the record in errors, e.g. "SipProfile" or 'directory person "u-1"'.
  Fields(const QJsonObject& object, QString record) : o_(object), record_(std::move(record)) {}
  Fields(const QJsonObject& object, const char* record) : Fields(object, QString::fromLatin1(record)) {}

  QString text(const char* key) const;
  std::optional<QString> optionalText(const char* key) const;
  bool boolean(const char* key) const;
  std::optional<bool> optionalBoolean(const char* key) const;
  std::optional<int> optionalInteger(const char* key) const;
  QDateTime dateTime(const char* key) const;
  std::optional<QDateTime> optionalDateTime(const char* key) const;
  QJsonObject object(const char* key) const;
  QJsonArray array(const char* key) const;
  // Every element of the array must be an object.
  QList<QJsonObject> objects(const char* key) const;
  QStringList texts(const char* key) const;

 private:
  QJsonValue required(const char* key) const;
  bool absent(const char* key) const;
  [[noreturn]] void fail(const char* key, const char* problem) const;

  const QJsonObject& o_;
  QString record_;
};

QJsonValue orNull(const std::optional<QString>& v);
QJsonValue orNull(const std::optional<int>& v);
QJsonValue orNull(const std::optional<bool>& v);
QString isoText(const QDateTime& t);
QJsonValue orNull(const std::optional<QDateTime>& v);

}  // namespace tarn::core::json
