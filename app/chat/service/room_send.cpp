#include "app/chat/service/room_send.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"

#include <QtCore/QDebug>

namespace tarn::chat {

QCoro::Task<RoomSendOutcome> sendRoomMessage(platform::ProviderContainer& c, std::shared_ptr<ChatRoomState> room,
                                             SendMessageRequest request, QString what) {
  RoomSendOutcome outcome;
  // The client is held for the whole call: an account switch meanwhile does not free it.
  const std::shared_ptr<core::ApiClient> client = c.read(core::apiClientProvider);
  ChatApi* api = &client->group<ChatApi>();
  const QString roomId = room->roomId();
  // An answer sent from the room stands in the room, not only in its thread.
  if (request.parentId) request.alsoSendToChat = true;
  try {
    QCoro::Task<ChatMessage> sending =
        guardChatCall<ChatMessage>([api, roomId, request] { return api->sendMessage(roomId, request); });
    outcome.message = co_await std::move(sending);
  } catch (const ChatError& e) {
    outcome.refusal = e;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[chat room]" << what << "was not sent:" << e.what();
  }
  if (outcome.message && !room->disposed()) room->upsertMessage(*outcome.message);
  co_return outcome;
}

}  // namespace tarn::chat
