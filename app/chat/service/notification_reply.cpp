#include "app/chat/service/notification_reply.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/e2e_envelope.h"
#include "app/core/http/api_failure.h"

namespace tarn::chat {

QCoro::Task<bool> sendNotificationReply(std::shared_ptr<ChatRoomsService> rooms, RoomEncryptor encrypt, QString roomId,
                                        QString text, QString replyId) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || text.size() > 65536) co_return false;
  const QString clientId = QStringLiteral("notif-") + replyId;
  bool e2e = false;
  try {
    QCoro::Task<ChatRoomDetail> loading = rooms->loadRoom(roomId);
    const ChatRoomDetail detail = co_await std::move(loading);
    e2e = detail.room.e2eEnabled.value_or(false);
  } catch (const core::ApiFailure&) {
    co_return false;  // not knowing the room's state, nothing may go out
  }
  try {
    if (!e2e) {
      QCoro::Task<ChatMessage> sending = rooms->messages().sendText(roomId, trimmed, clientId, std::nullopt, {});
      (void)co_await std::move(sending);
      co_return true;
    }
    if (!encrypt) co_return false;
    QCoro::Task<std::optional<QString>> encrypting = encrypt(roomId, wrapE2eText(E2eText{trimmed, std::nullopt}));
    const std::optional<QString> ciphertext = co_await std::move(encrypting);
    if (!ciphertext) co_return false;
    QCoro::Task<ChatMessage> sending = rooms->messages().sendEncrypted(roomId, *ciphertext, clientId);
    (void)co_await std::move(sending);
    co_return true;
  } catch (const ChatError&) {
    co_return false;
  }
}

}  // namespace tarn::chat
