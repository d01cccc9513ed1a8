// tarn_devserver [--port N] [--fixtures DIR]...
// Prints "listening <base url>" on its first line once it accepts connections.
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include "devserver/dev_server.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                                QStringLiteral("port"), QStringLiteral("0"));
  QCommandLineOption fixturesOption(QStringLiteral("fixtures"), QStringLiteral("Folder of JSON fixture files."),
                                    QStringLiteral("dir"));
  parser.addOption(portOption);
  parser.addOption(fixturesOption);
  parser.process(app);

  tarn::devserver::DevServer server;
  for (const QString& dir : parser.values(fixturesOption)) {
    QString error;
    if (!server.loadFixtures(dir, &error)) {
      QTextStream(stderr) << "devserver: " << error << Qt::endl;
      return 2;
    }
  }
  bool ok = false;
  const int port = parser.value(portOption).toInt(&ok);
  if (!ok || port < 0 || port > 65535 || server.start(static_cast<quint16>(port)) == 0) {
    QTextStream(stderr) << "devserver: cannot listen on 127.0.0.1:" << parser.value(portOption) << Qt::endl;
    return 2;
  }
  QTextStream(stdout) << "listening " << server.baseUrl() << Qt::endl;
  return app.exec();
}
