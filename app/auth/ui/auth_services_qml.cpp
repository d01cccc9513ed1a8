#include "app/auth/ui/auth_services_qml.h"

#include <QtQml/QQmlEngine>

namespace tarn::auth {

namespace {
QmlAuthServicesSource& source() {
  static QmlAuthServicesSource s = nullptr;
  return s;
}
}  // namespace

QmlAuthServices* QmlAuthServices::create(QQmlEngine* engine, QJSEngine*) {
  // Every run has a shell; without one no screen could show.
  Q_ASSERT(source());
  auto* services = source()(engine);
  QQmlEngine::setObjectOwnership(services, QQmlEngine::CppOwnership);
  return services;
}

void setQmlAuthServicesSource(QmlAuthServicesSource s) { source() = s; }

}  // namespace tarn::auth
