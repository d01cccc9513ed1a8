#include "app/platform/screens/app_lifecycle.h"

#include <QtGui/QGuiApplication>

namespace tarn::platform {

AppLifecycle lifecycleOf(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return AppLifecycle::resumed;
    case Qt::ApplicationInactive:
      return AppLifecycle::inactive;
    case Qt::ApplicationHidden:
      return AppLifecycle::hidden;
    case Qt::ApplicationSuspended:
      return AppLifecycle::paused;
  }
  return AppLifecycle::inactive;
}

AppLifecycle desktopLifecycle(Qt::ApplicationState state, QWindow::Visibility window) {
  if (window == QWindow::Hidden || window == QWindow::Minimized) return AppLifecycle::hidden;
  const AppLifecycle app = lifecycleOf(state);
  return app == AppLifecycle::inactive ? AppLifecycle::resumed : app;
}

AppLifecycleHub& AppLifecycleHub::instance() {
  static auto* hub = [] {
    auto* h = new AppLifecycleHub();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      h->appState_ = app->applicationState();
      h->current_ = desktopLifecycle(h->appState_, QWindow::Windowed);
      QObject::connect(app, &QGuiApplication::applicationStateChanged, h, [h](Qt::ApplicationState s) {
        h->appState_ = s;
        h->follow();
      });
    }
    return h;
  }();
  return *hub;
}

AppLifecycleHub::AppLifecycleHub(QObject* parent) : QObject(parent) {}

Subscription AppLifecycleHub::observe(std::function<void(AppLifecycle)> hook) {
  auto connection = connect(this, &AppLifecycleHub::changed, this, std::move(hook));
  QPointer<AppLifecycleHub> self(this);
  return Subscription([self, connection] {
    if (self) QObject::disconnect(connection);
  });
}

void AppLifecycleHub::followWindow(QWindow* window) {
  if (window_) disconnect(window_, nullptr, this, nullptr);
  window_ = window;
  if (window) connect(window, &QWindow::visibilityChanged, this, [this] { follow(); });
  follow();
}

void AppLifecycleHub::follow() {
  post(desktopLifecycle(appState_, window_ ? window_->visibility() : QWindow::Windowed));
}

void AppLifecycleHub::post(AppLifecycle state) {
  if (state == current_) return;
  current_ = state;
  emit changed(state);
}

}  // namespace tarn::platform
