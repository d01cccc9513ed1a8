#include "app/shell/root_layers.h"

#include "app/platform/screens/screen_states.h"

namespace tarn::shell {

namespace {
QString lifecycleText(platform::AppLifecycle l) {
  switch (l) {
    case platform::AppLifecycle::resumed:
      return QStringLiteral("resumed");
    case platform::AppLifecycle::inactive:
      return QStringLiteral("inactive");
    case platform::AppLifecycle::hidden:
      return QStringLiteral("hidden");
    case platform::AppLifecycle::paused:
      return QStringLiteral("paused");
    case platform::AppLifecycle::detached:
      return QStringLiteral("detached");
  }
  return QString();
}
}  // namespace

RootObserverScopeState::RootObserverScopeState(platform::AppLifecycleHub* hub, QObject* parent)
    : ScreenState(QStringLiteral("RootObserverScope"), parent), hub_(hub) {}

RootObserverScopeState::~RootObserverScopeState() { end(); }

QString RootObserverScopeState::lifecycleName() const { return lifecycleText(lifecycle_); }

void RootObserverScopeState::onStart() {
  lifecycle_ = (hub_ ? *hub_ : platform::AppLifecycleHub::instance()).current();
  observeLifecycle(
      QStringLiteral("appLifecycle"),
      [this](platform::AppLifecycle l) {
        lifecycle_ = l;
        emit lifecycleChanged();
      },
      hub_);
}

CallHostState::CallHostState(platform::AppLifecycleHub* hub, QObject* parent)
    : ScreenState(QStringLiteral("CallHost"), parent), hub_(hub) {}

CallHostState::~CallHostState() { end(); }

void CallHostState::onStart() {
  observeLifecycle(
      QStringLiteral("appLifecycle"),
      [this](platform::AppLifecycle l) {
        const bool background = l != platform::AppLifecycle::resumed;
        if (background == inBackground()) return;
        setKept(QStringLiteral("inBackground"), background);
        emit backgroundChanged();
      },
      hub_);
}

}  // namespace tarn::shell

TARN_SCREEN_STATE(RootObserverScope) { return new tarn::shell::RootObserverScopeState(); }
TARN_SCREEN_STATE(CallHost) { return new tarn::shell::CallHostState(); }
