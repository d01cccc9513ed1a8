#include "app/chat/service/room_send.h"

#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/outcome.h"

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
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<ChatMessage> sending =
        guardChatCall<ChatMessage>([api, roomId, request] { return api->sendMessage(roomId, request); });
    outcome.message = co_await std::move(sending);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    outcome.refusal = *e;
  } else if (!ran) {
    qWarning().noquote() << "[chat room]" << what
                         << "was not sent:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
  if (outcome.message && !room->disposed()) room->upsertMessage(*outcome.message);
  co_return outcome;
}

}  // namespace tarn::chat
