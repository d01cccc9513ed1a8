#pragma once
// The room's AI assists and the device's reply suggestions as QML types.
#include "app/ai/room/room_ai_state.h"
#include "app/ai/room/room_replies_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::ai {

class RoomAiStateQml : public RoomAiState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomAiState)
 public:
  explicit RoomAiStateQml(QObject* parent = nullptr) : RoomAiState(parent) {}
};

class RoomRepliesStateQml : public RoomRepliesState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomRepliesState)
 public:
  explicit RoomRepliesStateQml(QObject* parent = nullptr) : RoomRepliesState(parent) {}
};

}  // namespace tarn::ai
