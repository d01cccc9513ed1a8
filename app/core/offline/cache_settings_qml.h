#pragma once
// The cache settings' state as a QML type.
#include "app/core/offline/cache_settings.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::core {

class CacheSettingsStateQml : public CacheSettingsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(CacheSettingsState)
 public:
  explicit CacheSettingsStateQml(QObject* parent = nullptr) : CacheSettingsState(parent) {}
};

}  // namespace tarn::core
