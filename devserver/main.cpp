// tarn_devserver [--port N] [--fixtures DIR]... [--state FILE]
// Prints "listening <base url>" on its first line once it accepts connections. With --state, what
// users did is kept in FILE (dev_server.h) and written once more when a TERM or INT ends it.
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTextStream>

#include "devserver/dev_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                                QStringLiteral("port"), QStringLiteral("0"));
  QCommandLineOption fixturesOption(QStringLiteral("fixtures"), QStringLiteral("Folder of JSON fixture files."),
                                    QStringLiteral("dir"));
  QCommandLineOption stateOption(QStringLiteral("state"),
                                 QStringLiteral("File that keeps what users did across runs (made when missing)."),
                                 QStringLiteral("file"));
  parser.addOption(portOption);
  parser.addOption(fixturesOption);
  parser.addOption(stateOption);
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
  // Taken once the port is this server's (another one started on the same port and file ends
  // above without touching the file); no request is read before the event loop runs.
  if (parser.isSet(stateOption)) {
    QString error;
    if (!server.keepStateIn(parser.value(stateOption), &error))
      QTextStream(stderr) << "devserver: " << error << Qt::endl;
  }
  QTextStream(stdout) << "listening " << server.baseUrl() << Qt::endl;
  if (!parser.isSet(stateOption)) return app.exec();
  // A TERM or INT ends the event loop (the handler only writes a byte it reads), then the state
  // is written.
  static int wake[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wake) != 0) return 1;
  for (int sig : {SIGTERM, SIGINT}) std::signal(sig, [](int) { [[maybe_unused]] auto n = ::write(wake[0], "x", 1); });
  QSocketNotifier stop(wake[1], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  const int status = app.exec();
  QString error;
  if (!server.saveKeptState(&error)) {
    QTextStream(stderr) << "devserver: " << error << Qt::endl;
    return 1;
  }
  return status;
}
