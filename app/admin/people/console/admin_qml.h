/*
 * Registers the console's and the alerts' state classes with QML as AdminConsoleState and
 * AdminAlertsState, through subclasses that add only the element name and hand the parent on to
 * the base.
 */
#pragma once
// The console's states as QML types.
#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_console_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class AdminConsoleStateQml : public AdminConsoleState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminConsoleState)
 public:
  explicit AdminConsoleStateQml(QObject* parent = nullptr) : AdminConsoleState(parent) {}
};

class AdminAlertsStateQml : public AdminAlertsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminAlertsState)
 public:
  explicit AdminAlertsStateQml(QObject* parent = nullptr) : AdminAlertsState(parent) {}
};

}  // namespace tarn::admin
