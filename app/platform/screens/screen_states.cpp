#include "app/platform/screens/screen_states.h"

#include "app/platform/screens/screen_state.h"

#include <QtCore/QHash>

namespace tarn::platform {

namespace {
QHash<QString, ScreenStateFactory>& factories() {
  static QHash<QString, ScreenStateFactory> f;
  return f;
}
}  // namespace

void registerScreenState(const QString& screen, ScreenStateFactory factory) {
  factories().insert(screen, std::move(factory));
}

bool hasScreenStateFactory(const QString& screen) { return factories().contains(screen); }

ScreenState* createScreenState(const QString& screen) {
  if (auto it = factories().constFind(screen); it != factories().constEnd() && *it) {
    if (ScreenState* s = (*it)()) return s;
  }
  return new ScreenState(screen);
}

}  // namespace tarn::platform
