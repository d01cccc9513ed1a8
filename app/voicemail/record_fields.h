/*
 * Reads typed values out of one JSON record and turns a missing or ill-typed key into a
 * DecodeError. The whole-number and time reads are built on their optional forms: those accept an
 * absent or null key but still refuse a value of the wrong kind, and the required form then
 * refuses the empty result. Lookups go through one accessor and failures through one thrower, so
 * the error messages share one form.
 */
#pragma once
// The voicemail records' strict field reader, shared by the records and the REST group.

#include "app/core/records/cursor_page.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

#include <cmath>
#include <optional>
#include <string>

namespace tarn::voicemail {

// A strict reader of one server record: a missing required key, or a value of another kind,
// throws DecodeError naming the record and the key.
class Fields {
 public:
  Fields(const QJsonObject& o, const char* record) : o_(o), record_(record) {}
  QString text(const char* key) const {
    const QJsonValue v = at(key);
    if (!v.isString()) fail(key, "is missing or not text");
    return v.toString();
  }
  std::optional<QString> optText(const char* key) const {
    const QJsonValue v = at(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(key, "is not text");
    return v.toString();
  }
  qint64 integer(const char* key) const {
    const std::optional<qint64> v = optInteger(key);
    if (!v) fail(key, "is missing");
    return *v;
  }
  std::optional<qint64> optInteger(const char* key) const {
    const QJsonValue v = at(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    // Checked before the cast, because converting a double beyond the range of qint64 is
    // undefined. The bound is 2 to the 53rd, up to which a double holds whole numbers exactly;
    // -2.7 passes and gives -2.
    if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > 9007199254740992.0)
      fail(key, "is not a number");
    return static_cast<qint64>(std::trunc(v.toDouble()));
  }
  bool boolean(const char* key) const {
    const QJsonValue v = at(key);
    if (!v.isBool()) fail(key, "is missing or not true or false");
    return v.toBool();
  }
  QDateTime time(const char* key) const {
    const std::optional<QDateTime> t = optTime(key);
    if (!t) fail(key, "is missing");
    return *t;
  }
  std::optional<QDateTime> optTime(const char* key) const {
    const std::optional<QString> text = optText(key);
    if (!text) return std::nullopt;
    const std::optional<QDateTime> t = types::parseDateTimeOrNull(*text);
    if (!t) fail(key, "is not a time");
    return t;
  }

 private:
  QJsonValue at(const char* key) const { return o_.value(QLatin1String(key)); }
  [[noreturn]] void fail(const char* key, const char* problem) const {
    throw core::DecodeError(std::string(record_) + ": \"" + key + "\" " + problem);
  }
  // Held by reference, so the JSON object must outlive the reader.
  const QJsonObject& o_;
  const char* record_;
};

}  // namespace tarn::voicemail
