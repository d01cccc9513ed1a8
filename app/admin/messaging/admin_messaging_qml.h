#pragma once
// The messaging tab's state as a QML type.
#include "app/admin/messaging/admin_messaging_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class AdminMessagingScreenStateQml : public AdminMessagingScreenState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminMessagingScreenState)
 public:
  explicit AdminMessagingScreenStateQml(QObject* parent = nullptr) : AdminMessagingScreenState(parent) {}
};

}  // namespace tarn::admin
