/*
 * Uploads or removes a room's picture through the details page's run(), which drops the request
 * while another action is busy and reads the room again after a success. Whether a picture is
 * present comes from the page's last read detail, so it changes only with that read.
 */
#include "app/chat/hub/room_avatar.h"

#include "app/chat/hub/room_details_api.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/service/chat_room_setup_api.h"

#include <QtCore/QFile>

namespace tarn::chat::hub {

RoomAvatar::RoomAvatar(RoomDetailsState& page) : QObject(&page), page_(page) {}

bool RoomAvatar::present() const { return page_.detail() && page_.detail()->room.hasAvatar.value_or(false); }

void RoomAvatar::upload(const QUrl& file) {
  QFile f(file.isLocalFile() ? file.toLocalFile() : file.toString());
  if (!f.open(QIODevice::ReadOnly)) {
    emit page_.toast(QStringLiteral("app.chat_x.avatar_failed"));
    return;
  }
  uploadBytes(f.readAll());
}

// Both the file picker and the crop screen end up here, so the empty check covers an empty file as
// well.
void RoomAvatar::uploadBytes(const QByteArray& bytes) {
  if (bytes.isEmpty()) {
    emit page_.toast(QStringLiteral("app.chat_x.avatar_failed"));
    return;
  }
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  // The id and bytes are captured by value, so the action keeps the room it was started for even
  // if the page moves to another.
  page_.run(QStringLiteral("avatar"), [api, id, bytes]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c = api->group<RoomDetailsApi>().call(
        QStringLiteral("PUT"), roomPath(id).seg(QStringLiteral("avatar")), platform::RequestBody::bytes(bytes),
        {{QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream")}});
    (void)co_await std::move(c);
  });
}

void RoomAvatar::remove() {
  if (!present()) return;
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  page_.run(QStringLiteral("avatar"), [api, id]() -> QCoro::Task<void> {
    QCoro::Task<void> c = api->group<ChatRoomSetupApi>().deleteRoomAvatar(id);
    co_await std::move(c);
  });
}

}  // namespace tarn::chat::hub
