#include "app/shell/app_entry.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

namespace tarn::shell {

void prepareEngine(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/")); }

bool runApp(QQmlApplicationEngine& engine, const AppStartOptions& options) {
  Q_UNUSED(options);
  QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kProductName));
  prepareEngine(engine);
  engine.load(QUrl(QStringLiteral("qrc:/Tarn/Main.qml")));
  if (engine.rootObjects().isEmpty()) {
    qWarning() << "[shell] the root view could not be created";
    return false;
  }
  return true;
}

}  // namespace tarn::shell
