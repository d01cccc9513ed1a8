/*
 * Makes the two state classes available to QML under their base names. Each subclass adds only the
 * registration and a constructor passing the parent on, so behaviour belongs in the base classes.
 */
#pragma once
// The forwarding tab's states as QML types.
#include "app/admin/routing/forwarding/routing_forwarding_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class ForwardingConsoleStateQml : public ForwardingConsoleState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ForwardingConsoleState)
 public:
  explicit ForwardingConsoleStateQml(QObject* parent = nullptr) : ForwardingConsoleState(parent) {}
};

class UserStatusPageStateQml : public UserStatusPageState {
  Q_OBJECT
  QML_NAMED_ELEMENT(UserStatusPageState)
 public:
  explicit UserStatusPageStateQml(QObject* parent = nullptr) : UserStatusPageState(parent) {}
};

}  // namespace tarn::admin
