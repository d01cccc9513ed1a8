/*
 * Registers the two status states in QML under their base classes' names through thin subclasses,
 * which keeps the QML registration macro out of the base header; the behaviour stays in the bases.
 */
#pragma once
// The system status page's states as QML types.
#include "app/admin/people/system/admin_status_page.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class AdminSystemStatusStateQml : public AdminSystemStatusState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminSystemStatusState)
 public:
  explicit AdminSystemStatusStateQml(QObject* parent = nullptr) : AdminSystemStatusState(parent) {}
};

class AdminStatusSectionStateQml : public AdminStatusSectionState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminStatusSectionState)
 public:
  explicit AdminStatusSectionStateQml(QObject* parent = nullptr) : AdminStatusSectionState(parent) {}
};

}  // namespace tarn::admin
