#pragma once
// The desktop options page's state as a QML type.
#include "app/desktop/prefs/desktop_prefs_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::desktop {

class DesktopPrefsStateQml : public DesktopPrefsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DesktopPrefsState)
 public:
  explicit DesktopPrefsStateQml(QObject* parent = nullptr) : DesktopPrefsState(parent) {}
};

}  // namespace tarn::desktop
