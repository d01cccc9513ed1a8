#pragma once
// ServerTime: an ISO 8601 time kept as the server's text. Cursors and times the server compares
// to microseconds go back exactly as they came; dateTime() is the parsed value (milliseconds).

#include "app/types/enums/date_time.h"

#include <QtCore/qhashfunctions.h>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace tarn::core::records {

class ServerTime {
 public:
  ServerTime() = default;
  // None when the text is not an ISO 8601 date-time.
  static std::optional<ServerTime> parse(const QString& text);

  const QString& text() const { return text_; }
  QDateTime dateTime() const { return QDateTime::fromString(text_, Qt::ISODateWithMs); }
  QString toString() const { return text_; }

  friend bool operator==(const ServerTime&, const ServerTime&) = default;
  friend size_t qHash(const ServerTime& t, size_t seed = 0) noexcept { return ::qHash(t.text_, seed); }

 private:
  explicit ServerTime(QString text) : text_(std::move(text)) {}
  QString text_;
};

}  // namespace tarn::core::records
