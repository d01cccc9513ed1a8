#include "app/chat/hub/room_admin_api.h"

#include "app/core/http/cursor_page.h"

#include <QtCore/QJsonArray>

namespace tarn::chat::hub {

namespace {
template <typename T>
QJsonValue orNull(const std::optional<T>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
QJsonValue orNull(const std::optional<QList<QString>>& v) {
  if (!v) return QJsonValue(QJsonValue::Null);
  QJsonArray a;
  for (const QString& s : *v) a.append(s);
  return a;
}
}  // namespace

QJsonObject CreateRoomRequest::toJson() const {
  return {{QStringLiteral("category"), orNull(category)},          {QStringLiteral("description"), orNull(description)},
          {QStringLiteral("join_requests"), orNull(joinRequests)}, {QStringLiteral("kind"), kind},
          {QStringLiteral("member_ids"), orNull(memberIds)},       {QStringLiteral("name"), orNull(name)},
          {QStringLiteral("room_type"), orNull(roomType)},         {QStringLiteral("user_id"), orNull(userId)},
          {QStringLiteral("visibility"), orNull(visibility)}};
}

QCoro::Task<bool> RoomAdminApi::canCreate() const {
  platform::RequestOptions options = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/can-create")));
  QCoro::Task<platform::Response> sending = send(std::move(options));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue v = objectOf(reply).value(QStringLiteral("can_create"));
  if (!v.isBool()) throw core::DecodeError("CanCreate: \"can_create\" is missing");
  co_return v.toBool();
}

}  // namespace tarn::chat::hub
