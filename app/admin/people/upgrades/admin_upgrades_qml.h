#pragma once
// The updates page's state as a QML type.
#include "app/admin/people/upgrades/admin_updates_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class AdminUpdatesStateQml : public AdminUpdatesState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminUpdatesState)
 public:
  explicit AdminUpdatesStateQml(QObject* parent = nullptr) : AdminUpdatesState(parent) {}
};

}  // namespace tarn::admin
