// The host program: creates the application and the UI engine, then hands over to App.
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>

#include "app/shell/app_entry.h"

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("TarnPhone"));
  QGuiApplication::setOrganizationName(QStringLiteral("TarnPhone"));

  QQmlApplicationEngine engine;
  tarn::shell::AppStartOptions options;
  options.arguments = app.arguments().mid(1);
  if (!tarn::shell::runApp(engine, options)) return 1;
  return app.exec();
}
