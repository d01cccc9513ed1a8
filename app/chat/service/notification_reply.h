#pragma once
// The reply a user types into a chat notification. Its client id comes from the notification's
// reply id ("notif-<id>"), so the host delivering the same reply twice cannot post it twice.
// Into an end-to-end encrypted room the reply goes only encrypted by the device's session;
// when the room's state cannot be read, or the device cannot encrypt for it, nothing is sent.

#include "app/chat/service/chat_room_state.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::chat {

class ChatRoomsService;

// True when the reply reached the server. Blank text or more than 65,536 characters: false
// without a request. A ChatError gives false; other errors pass on.
QCoro::Task<bool> sendNotificationReply(std::shared_ptr<ChatRoomsService> rooms, RoomEncryptor encrypt, QString roomId,
                                        QString text, QString replyId);

}  // namespace tarn::chat
