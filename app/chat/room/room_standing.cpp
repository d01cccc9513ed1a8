/*
 * Answers what the user may do in the room, partly from fields copied out of the last ChatRoom and
 * partly by asking the live room state about encryption. followRoom emits nothing itself: QML
 * hears of new values when the screen emits changed, which is relayed here. The delete window is
 * loaded separately and reaches the selection bar by a redraw.
 */
#include "app/chat/room/room_standing.h"

#include "app/chat/model/chat_hooks.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_room.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <utility>

namespace tarn::chat {

RoomStanding::RoomStanding(ChatRoomScreen& screen) : QObject(&screen), screen_(screen) {
  connect(&screen, &ChatRoomScreen::changed, this, &RoomStanding::changed);
}

bool RoomStanding::encrypted() const {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  // While the room's encryption is not known, this is false and editable() is false as well, since
  // that one needs a definite "not encrypted".
  return state && state->e2eEnabled() == true;
}

bool RoomStanding::editable(const ChatMessage& m) const {
  const std::shared_ptr<ChatRoomState>& state = screen_.room();
  return !m.isDeleted() && m.senderUserId.value_or(QString()) == screen_.myUserId() && !m.encrypted.value_or(false) &&
         state && state->e2eEnabled() == false;
}

void RoomStanding::followRoom(const ChatRoom& room) {
  direct_ = room.kind == u"direct";
  peerUserId_ = room.peerUserId;
  archived_ = room.archivedAt.has_value();
  // Uses archived_ as just set above, so an archived room refuses posts even when canPost is true.
  mayPost_ = room.canPost && !archived_;
}

QCoro::Task<void> RoomStanding::loadDeleteWindow() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = screen_.container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<int> loading = contacts::chatDeleteWindowHours(api);
    const int hours = co_await std::move(loading);
    // The screen may have ended during the request; the members below may be used only while it
    // lives.
    if (!alive) co_return;
    deleteWindowHours_ = hours;
    screen_.selection()->redraw();
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.room", "the delete window was not read; the screen keeps the one it has",
                                 ran.failure());
  }
}

}  // namespace tarn::chat
