#include "app/chat/model/chat_record_io.h"

namespace tarn::chat::io {

qint64 readTruncated(const Slot& s, const QJsonValue& v) {
  if (!v.isDouble()) s.wrongKind("a number");
  const double d = std::trunc(v.toDouble());
  // Whole numbers a double holds exactly.
  if (!std::isfinite(d) || d < -9007199254740992.0 || d > 9007199254740992.0) s.fail("is out of range");
  return static_cast<qint64>(d);
}

ChatTime readTime(const Slot& s, const QJsonValue& v) {
  const std::optional<ChatTime> t = ChatTime::parse(core::records::readText(s, v));
  if (!t) s.wrongKind("an ISO 8601 date-time");
  return *t;
}

}  // namespace tarn::chat::io
