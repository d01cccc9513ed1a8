#pragma once
// sendRoomMessage: one message that is not typed text (a card, a place, a GIF) sent to an open
// room under the caller's client id. The created message goes into the room's list at once,
// whether or not the sheet that sent it is still open. An answer (a parent id) is marked to
// stand in the room too.

#include "app/chat/model/chat_error.h"
#include "app/chat/service/chat_api.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform {
class ProviderContainer;
}

namespace tarn::chat {

class ChatRoomState;

// Sent: the message. Refused by the server or the HTTP client: the ChatError. Neither: it
// failed otherwise (logged with what it was, "the contact card").
struct RoomSendOutcome {
  std::optional<ChatMessage> message;
  std::optional<ChatError> refusal;
};

QCoro::Task<RoomSendOutcome> sendRoomMessage(platform::ProviderContainer& c, std::shared_ptr<ChatRoomState> room,
                                             SendMessageRequest request, QString what);

}  // namespace tarn::chat
