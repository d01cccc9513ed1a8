/*
 * Turns the parts of a chat request (method, path, query, body, headers) into a request, sends it,
 * and either reads the reply as a JSON object or drops it. Endpoint groups derive from the class
 * and build their arguments with the helpers in rest: paths, nullable JSON values, query numbers
 * and If-Match values. Nothing is caught here, so a failure in composing, sending or decoding
 * reaches whoever awaits the task.
 */
#include "app/chat/service/chat_rest_group.h"

#include <QtCore/QJsonArray>

namespace tarn::chat {

QCoro::Task<QJsonObject> ChatRestGroup::call(QString method, core::ApiPath path, core::OptionalPairs query,
                                             platform::RequestBody body, core::OptionalPairs headers) const {
  platform::RequestOptions request = compose(method, path, query, std::move(body), headers);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply);
}

QCoro::Task<void> ChatRestGroup::callIgnoringReply(QString method, core::ApiPath path, core::OptionalPairs query,
                                                   platform::RequestBody body, core::OptionalPairs headers) const {
  platform::RequestOptions request = compose(method, path, query, std::move(body), headers);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  (void)co_await std::move(sending);
}

namespace rest {

QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue orNull(const std::optional<QJsonObject>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
// An empty list becomes [] and not null, so "no entries" stays distinct from "no value".
QJsonValue orNull(const std::optional<QList<QString>>& v) {
  if (!v) return QJsonValue(QJsonValue::Null);
  QJsonArray a;
  for (const QString& s : *v) a.append(s);
  return a;
}
// No value stays no value, so the query entry is dropped; 0 is a value and gives "0".
std::optional<QString> number(const std::optional<qint64>& v) {
  return v ? std::optional<QString>(QString::number(*v)) : std::nullopt;
}

core::ApiPath roomPath(const QString& roomId) { return core::ApiPath(QStringLiteral("chat/rooms")).id(roomId); }
core::ApiPath messagePath(const QString& roomId, const QString& messageId) {
  return roomPath(roomId).seg(QStringLiteral("messages")).id(messageId);
}
// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const core::OptionalPairs& anyVersion() {
  static const core::OptionalPairs any{{QStringLiteral("If-Match"), QStringLiteral("*")}};
  return any;
}
// The quotes belong to the tag: version 7 gives "v7" with both quote marks, the form of an HTTP
// entity tag.
QString versionTag(qint64 version) { return QStringLiteral("\"v%1\"").arg(version); }

}  // namespace rest

}  // namespace tarn::chat
