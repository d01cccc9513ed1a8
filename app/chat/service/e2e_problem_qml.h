/*
 * Exposes three room encryption state classes to QML through thin subclasses that add no
 * behaviour, so the logic stays in the bases. QML uses the base's name, C++ the one ending in Qml.
 */
#pragma once
// The room's end-to-end problem line, encryption section and safety number as QML types.
#include "app/chat/service/e2e/e2e_problem_state.h"
#include "app/chat/service/e2e/room_encryption_state.h"
#include "app/chat/service/e2e/safety_number.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

class RoomE2eProblemStateQml : public RoomE2eProblemState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomE2eProblemState)
 public:
  // The default for parent makes the type default-constructible, which QML needs to create it from
  // markup.
  explicit RoomE2eProblemStateQml(QObject* parent = nullptr) : RoomE2eProblemState(parent) {}
};

class RoomEncryptionStateQml : public RoomEncryptionState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomEncryptionState)
 public:
  explicit RoomEncryptionStateQml(QObject* parent = nullptr) : RoomEncryptionState(parent) {}
};

class SafetyNumberStateQml : public SafetyNumberState {
  Q_OBJECT
  QML_NAMED_ELEMENT(SafetyNumberState)
 public:
  explicit SafetyNumberStateQml(QObject* parent = nullptr) : SafetyNumberState(parent) {}
};

}  // namespace tarn::chat
