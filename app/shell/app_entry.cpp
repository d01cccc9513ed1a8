#include "app/shell/app_entry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQml/QQmlApplicationEngine>

#include "app/recents/dial_text.h"
#include "app/shell/single_instance.h"

namespace tarn::shell {

namespace {

QString environmentUserName() {
  const QString user = qEnvironmentVariable("USER");
  return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

// The flavour of this build: always production (no flavour define is set).
QString flavourName() { return QStringLiteral("prod"); }

void showMainWindow(QQmlApplicationEngine& engine) {
  for (QObject* o : engine.rootObjects()) {
    if (auto* w = qobject_cast<QWindow*>(o)) {
      w->show();
      w->raise();
      w->requestActivate();
    }
  }
}

}  // namespace

LaunchRequest parseLaunchArguments(const QStringList& arguments) {
  LaunchRequest request;
  for (const QString& arg : arguments) {
    if (arg == u"--autostart") {
      request.autostart = true;
      continue;
    }
    if (request.initialLink) continue;
    const QUrl url(arg, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) continue;
    if (url.scheme().toLower() == u"velk" || recents::parseDialUri(arg)) request.initialLink = arg;
  }
  return request;
}

void prepareEngine(QQmlEngine& engine) { engine.addImportPath(QStringLiteral("qrc:/")); }

AppStartResult runApp(QQmlApplicationEngine& engine, const AppStartOptions& options) {
  const LaunchRequest launch = parseLaunchArguments(options.arguments);

  if (options.singleInstance) {
    const quint16 port = instancePort(options.userName.value_or(environmentUserName()), flavourName());
    if (handOverToRunningInstance(port, launch.initialLink.value_or(QString())) == HandoverResult::handedOver)
      return AppStartResult::handedOver;
    auto* server = new SingleInstanceServer(
        port,
        [](const QString& link) { qInfo().noquote() << "[link] handed over by a second instance"; Q_UNUSED(link); },
        [&engine] { showMainWindow(engine); }, QCoreApplication::instance());
    server->start();
  }

  QGuiApplication::setApplicationDisplayName(QString::fromLatin1(kProductName));
  prepareEngine(engine);
  engine.load(QUrl(QStringLiteral("qrc:/Tarn/Main.qml")));
  if (engine.rootObjects().isEmpty()) {
    qWarning() << "[shell] the root view could not be created";
    return AppStartResult::failed;
  }
  return AppStartResult::running;
}

}  // namespace tarn::shell
