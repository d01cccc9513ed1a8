#pragma once
// The account screens' values as QML types.
#include "app/core/accounts/ui/accounts_screen_state.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace tarn::core {

struct AccountPageType {
  Q_GADGET
  QML_FOREIGN(tarn::core::AccountPage)
  QML_VALUE_TYPE(accountPage)
};

}  // namespace tarn::core
