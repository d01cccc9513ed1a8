/*
 * Gives the greeting states and the pick value their QML names, leaving the behaviour in the base
 * classes.
 */
#pragma once
// The greetings section's states as QML types.
#include "app/admin/routing/greetings/routing_greetings_state.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

// GreetingPick itself carries only Q_GADGET; this foreign wrapper registers it, so QML can read
// what greeting() returns.
struct GreetingPickType {
  Q_GADGET
  QML_FOREIGN(tarn::admin::GreetingPick)
  QML_VALUE_TYPE(greetingPick)
};

// Markup uses the name IvrGreetingsState, not the C++ one.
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
