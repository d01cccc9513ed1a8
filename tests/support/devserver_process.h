#pragma once
// Starts the stand-in server as a child process on a free loopback port and talks to its
// control API. One line of set-up in a test: `tarn::test::DevServerProcess server;`.

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

class QTcpServer;

namespace tarn::test {

class DevServerProcess {
 public:
  // Loads the demo fixtures plus any extra fixture folders.
  explicit DevServerProcess(const QStringList& extraFixtureDirs = {});
  ~DevServerProcess();
  DevServerProcess(const DevServerProcess&) = delete;
  DevServerProcess& operator=(const DevServerProcess&) = delete;

  QString baseUrl() const { return baseUrl_; }
  QUrl url(const QString& path) const { return QUrl(baseUrl_ + path); }
  quint16 port() const { return port_; }

  // Control API; each call blocks on a nested event loop until the server answered.
  QJsonObject setRoute(const QJsonObject& route);
  QJsonObject addFault(const QJsonObject& fault);
  QJsonArray requests();
  void clearRequests();
  void reset();
  QJsonObject state();
  QJsonObject setState(const QJsonObject& values);
  void sendFrame(const QString& path, const QString& text);
  // false: every request but the control API has its connection dropped, as if the server were gone.
  void setAvailable(bool available);
  QJsonArray frames(const QString& path = {});
  // Whether an open events socket follows the topic ("chat", "presence", …) now. An event
  // published before that reaches nobody: wait for it first.
  bool followsTopic(const QString& topic);
  // Publishes an event frame to the sockets following its topic; returns how many got it.
  int publish(const QString& type, const QJsonObject& data = {});

  // A plain request to the server (no client code of ours involved); returns {status, body}.
  struct Plain {
    int status = 0;
    QByteArray body;
  };
  Plain plain(const QByteArray& method, const QString& path, const QByteArray& body = {},
              const QByteArray& bearerToken = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {});
  // Signs in with a fixture account's password; returns its access token (throws on failure).
  QByteArray signIn(const QString& login = QStringLiteral("demo@example.com"),
                    const QString& password = QStringLiteral("demo"));
  // Any control request (what: the part after /_control/); throws unless the answer is 200.
  QJsonValue control(const QByteArray& method, const QString& what, const QJsonObject& body = {}) {
    return controlCall(method, what, body);
  }

  // Gives the line a server that takes the connection and never answers: the line stays
  // connecting, so no line problem (which comes first on the status strip) hides what a test
  // looks for there.
  void giveASilentLine();

  static QString fixturesDir();

 private:
  QJsonValue controlCall(const QByteArray& method, const QString& what, const QJsonObject& body = {});

  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QTcpServer> silentLine_;
  QString baseUrl_;
  quint16 port_ = 0;
};

// Where a browser sent to `address` (the identity provider's page) would be sent on: the
// Location of its redirect.
QUrl followInBrowser(const QUrl& address);

}  // namespace tarn::test
