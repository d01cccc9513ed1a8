#pragma once
// The room's AI assists as a QML type.
#include "app/ai/room/room_ai_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::ai {

class RoomAiStateQml : public RoomAiState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomAiState)
 public:
  explicit RoomAiStateQml(QObject* parent = nullptr) : RoomAiState(parent) {}
};

}  // namespace tarn::ai
