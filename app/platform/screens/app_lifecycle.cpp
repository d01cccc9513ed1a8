#include "app/platform/screens/app_lifecycle.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

namespace tarn::platform {

AppLifecycle lifecycleOf(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      return AppLifecycle::resumed;
    case Qt::ApplicationInactive:  // the desktop's "away": another window has the focus
    case Qt::ApplicationHidden:
      return AppLifecycle::hidden;
    case Qt::ApplicationSuspended:
      return AppLifecycle::paused;
  }
  return AppLifecycle::inactive;
}

AppLifecycleHub& AppLifecycleHub::instance() {
  static auto* hub = [] {
    auto* h = new AppLifecycleHub();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      h->current_ = lifecycleOf(app->applicationState());
      QObject::connect(app, &QGuiApplication::applicationStateChanged, h,
                       [h](Qt::ApplicationState s) { h->post(lifecycleOf(s)); });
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

void AppLifecycleHub::post(AppLifecycle state) {
  if (state == current_) return;
  current_ = state;
  emit changed(state);
}

}  // namespace tarn::platform
