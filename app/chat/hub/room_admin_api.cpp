/*
 * Asks the server whether the signed-in user may create chat rooms, and accepts only a definite
 * answer.
 */
#include "app/chat/hub/room_admin_api.h"

#include "app/core/records/cursor_page.h"

namespace tarn::chat::hub {

QCoro::Task<bool> RoomAdminApi::canCreate() const {
  platform::RequestOptions options = compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/can-create")));
  QCoro::Task<platform::Response> sending = send(std::move(options));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue v = objectOf(reply).value(QStringLiteral("can_create"));
  // A number or string also throws, so 1 or "true" is never read as permission.
  if (!v.isBool()) throw core::DecodeError("CanCreate: \"can_create\" is missing");
  co_return v.toBool();
}

}  // namespace tarn::chat::hub
