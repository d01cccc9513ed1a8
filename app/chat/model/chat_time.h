#pragma once
// ChatTime: a chat record's time to the microsecond (QDateTime stops at milliseconds, and the
// server orders edits by microseconds). A text with a zone designator is a UTC time, one
// without is local time. Written as ISO 8601 with three fractional digits, six when the value
// has microseconds, and "Z" for UTC times.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <compare>
#include <optional>

namespace tarn::chat {

class ChatTime {
 public:
  ChatTime() = default;
  // None when `text` is not an ISO 8601 date-time.
  static std::optional<ChatTime> parse(const QString& text);
  static ChatTime fromDateTime(const QDateTime& t);  // milliseconds; UTC unless t is local time

  // Microseconds since the epoch (UTC), whichever way the time was written.
  qint64 micros() const { return micros_; }
  bool isUtc() const { return utc_; }
  QDateTime dateTime() const;
  QString text() const;
  QString toString() const { return text(); }

  // Ordered as instants; a UTC and a local time of the same instant are the same time.
  friend bool operator==(const ChatTime& a, const ChatTime& b) { return a.micros_ == b.micros_; }
  friend std::strong_ordering operator<=>(const ChatTime& a, const ChatTime& b) { return a.micros_ <=> b.micros_; }

 private:
  qint64 micros_ = 0;
  bool utc_ = true;
};

inline size_t qHash(const ChatTime& t, size_t seed = 0) noexcept { return ::qHash(t.micros(), seed); }

}  // namespace tarn::chat
