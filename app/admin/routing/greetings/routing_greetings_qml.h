#pragma once
// The greetings section's states as QML types.
#include "app/admin/routing/greetings/routing_greetings_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class GreetingsStateQml : public GreetingsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(IvrGreetingsState)
 public:
  explicit GreetingsStateQml(QObject* parent = nullptr) : GreetingsState(parent) {}
};

class GreetingRecorderStateQml : public GreetingRecorderState {
  Q_OBJECT
  QML_NAMED_ELEMENT(GreetingRecorderState)
 public:
  explicit GreetingRecorderStateQml(QObject* parent = nullptr) : GreetingRecorderState(parent) {}
};

}  // namespace tarn::admin
