#pragma once
// The room list as QML shows it: a keyed list model (by room id) over chatRoomsProvider's
// rooms, in the room list's order. Changes reach the views as inserted, removed, moved and
// changed rows, never as a reset. Threading: event loop only.

#include "app/chat/model/chat_room.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::chat {

class ChatRoomListModel final : public platform::KeyedListModel<ChatRoom> {
 public:
  explicit ChatRoomListModel(QObject* parent = nullptr);
  // Follows the container's room list until the subscription ends (end it before the model goes).
  [[nodiscard]] platform::Subscription bind(platform::ProviderContainer& container);
};

}  // namespace tarn::chat
