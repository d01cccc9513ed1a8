#include "app/registry/shell_services_qml.h"

#include <QtQml/QQmlEngine>

namespace tarn::shell {

namespace {
QmlShellServicesSource& source() {
  static QmlShellServicesSource s = nullptr;
  return s;
}
}  // namespace

QmlShellServices* QmlShellServices::create(QQmlEngine* engine, QJSEngine*) {
  // Every run has a shell; without one no screen could show.
  Q_ASSERT(source());
  auto* services = source()(engine);
  QQmlEngine::setObjectOwnership(services, QQmlEngine::CppOwnership);
  return services;
}

void setQmlShellServicesSource(QmlShellServicesSource s) { source() = s; }

}  // namespace tarn::shell
