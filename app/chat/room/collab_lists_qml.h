#pragma once
// The user's own lists and the time picker's clock as QML types.
#include "app/chat/room/collab_list_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

class CollabListStateQml : public CollabListState {
  Q_OBJECT
  QML_NAMED_ELEMENT(CollabListState)
 public:
  explicit CollabListStateQml(QObject* parent = nullptr) : CollabListState(parent) {}
};

class RoomClockQml : public RoomClock {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomClock)
 public:
  explicit RoomClockQml(QObject* parent = nullptr) : RoomClock(parent) {}
};

}  // namespace tarn::chat
