#pragma once
// The call screen's state and the call host's routing as QML types.
#include "app/call/ui/call_screen_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::call::ui {

class CallScreenStateQml : public CallScreenState {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallScreenState)
 public:
  explicit CallScreenStateQml(QObject* parent = nullptr) : CallScreenState(parent) {}
};

class CallRouteFollowerQml : public CallRouteFollower {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallRouteFollower)
 public:
  explicit CallRouteFollowerQml(QObject* parent = nullptr) : CallRouteFollower(parent) {}
};

}  // namespace tarn::call::ui
