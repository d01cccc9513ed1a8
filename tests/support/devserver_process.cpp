#include "tests/support/devserver_process.h"

#include "tests/support/qt_test_support.h"

#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QTcpServer>

#include "tests/support/qt_test_support.h"

#include <sys/prctl.h>

#include <csignal>
#include <stdexcept>

namespace tarn::test {

QString DevServerProcess::fixturesDir() { return QStringLiteral(TARN_DEVSERVER_FIXTURES); }

DevServerProcess::DevServerProcess(const QStringList& extraFixtureDirs) : process_(std::make_unique<QProcess>()) {
  // Port 0 leaves the choice of a free port to the system, so tests running side by side do not
  // collide; the real port is learnt from the first output line.
  QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                   fixturesDir() + QStringLiteral("/demo")};
  for (const QString& dir : extraFixtureDirs) args << QStringLiteral("--fixtures") << dir;
  // Errors go straight to the test's own error output, while standard output stays readable here
  // for the address line.
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The server is killed at the end, so a leak check never reads its allocation stacks: in
  // sanitizer builds it keeps the fast unwinder, which the tests' leak options turn off (the
  // table unwinder made every request of the server several times slower).
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("LSAN_OPTIONS"));
  process_->setProcessEnvironment(env);
  // A test that crashes or is ended by its time-out takes its server along.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // The channel mode, environment and child modifier above apply only to a start that comes after
  // them.
  process_->start(QStringLiteral(TARN_DEVSERVER_PATH), args);
  // A loaded machine may take a while to start a program: the limits stretch with the others.
  const int limit = static_cast<int>(scaled(std::chrono::seconds(20)).count());
  if (!process_->waitForStarted(limit)) throw std::runtime_error("devserver did not start");
  QByteArray line;
  // The line may arrive in pieces, so they are collected until a line break is seen. The limit
  // applies to each wait, not to the whole loop.
  while (!line.contains('\n')) {
    if (!process_->waitForReadyRead(limit)) throw std::runtime_error("devserver printed no address");
    line += process_->readAllStandardOutput();
  }
  line = line.left(line.indexOf('\n')).trimmed();
  if (!line.startsWith("listening ")) throw std::runtime_error("devserver: unexpected first line");
  baseUrl_ = QString::fromUtf8(line.mid(10));
  port_ = static_cast<quint16>(QUrl(baseUrl_).port());
}

DevServerProcess::~DevServerProcess() {
  process_->kill();
  // Waits up to three seconds for the killed process to end, so it is collected before its
  // QProcess is destroyed.
  process_->waitForFinished(3000);
}

DevServerProcess::Plain DevServerProcess::plain(const QByteArray& method, const QString& path, const QByteArray& body,
                                                const QByteArray& bearerToken,
                                                const QList<QPair<QByteArray, QByteArray>>& headers) {
  // A manager of its own for each call means that no cookie or open connection carries over from
  // one request to the next.
  QNetworkAccessManager nam;
  QNetworkRequest request(url(path));
  if (!bearerToken.isEmpty()) request.setRawHeader("Authorization", "Bearer " + bearerToken);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // Set last, so a header given by the caller replaces the authorization or content type set above
  // when the names match.
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  // A server that never answers would keep the loop below running for good; the time-out aborts
  // the reply, which then finishes too.
  request.setTransferTimeout(static_cast<int>(scaled(std::chrono::seconds(20)).count()));
  QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  Plain out;
  // Without an HTTP answer, as when the connection is dropped, the attribute is missing and the
  // status stays 0.
  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.body = reply->readAll();
  reply->deleteLater();
  return out;
}

QByteArray DevServerProcess::signIn(const QString& login, const QString& password) {
  const Plain r =
      plain("POST", QStringLiteral("/api/v1/auth/login"),
            QJsonDocument(QJsonObject{{QStringLiteral("login"), login}, {QStringLiteral("password"), password}})
                .toJson(QJsonDocument::Compact));
  // Success is judged by the token, not the status: a body that is not JSON or lacks the field
  // ends up as an empty string and throws below.
  const QByteArray token =
      QJsonDocument::fromJson(r.body).object().value(QStringLiteral("access_token")).toString().toUtf8();
  if (token.isEmpty()) throw std::runtime_error("devserver sign-in failed: " + login.toStdString());
  return token;
}

// An empty object is sent as no body at all rather than as "{}". An answer that is not a JSON
// array comes back as an object, empty if the body could not be parsed.
QJsonValue DevServerProcess::controlCall(const QByteArray& method, const QString& what, const QJsonObject& body) {
  const Plain r = plain(method, QStringLiteral("/_control/") + what,
                        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
  if (r.status != 200) throw std::runtime_error("devserver control call failed: " + what.toStdString());
  const QJsonDocument doc = QJsonDocument::fromJson(r.body);
  return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

QJsonObject DevServerProcess::setRoute(const QJsonObject& route) {
  return controlCall("POST", QStringLiteral("routes"), route).toObject();
}
QJsonObject DevServerProcess::addFault(const QJsonObject& fault) {
  return controlCall("POST", QStringLiteral("faults"), fault).toObject();
}
QJsonArray DevServerProcess::requests() { return controlCall("GET", QStringLiteral("requests")).toArray(); }
void DevServerProcess::clearRequests() { controlCall("DELETE", QStringLiteral("requests")); }
void DevServerProcess::setAvailable(bool available) {
  controlCall("POST", QStringLiteral("availability"), QJsonObject{{QStringLiteral("available"), available}});
}
void DevServerProcess::reset() { controlCall("POST", QStringLiteral("reset")); }
QJsonObject DevServerProcess::state() { return controlCall("GET", QStringLiteral("state")).toObject(); }
QJsonObject DevServerProcess::setState(const QJsonObject& values) {
  return controlCall("POST", QStringLiteral("state"), values).toObject();
}
void DevServerProcess::sendFrame(const QString& path, const QString& text) {
  controlCall("POST", QStringLiteral("ws/send"),
              QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("text"), text}});
}
QJsonArray DevServerProcess::frames(const QString& path) {
  return controlCall("GET",
                     QStringLiteral("ws/frames") + (path.isEmpty() ? QString() : QStringLiteral("?path=") + path))
      .toArray();
}

// Looks at the sockets once, at this moment, without waiting; a test that needs the topic followed
// has to ask repeatedly.
bool DevServerProcess::followsTopic(const QString& topic) {
  for (const QJsonValue& socket : controlCall("GET", QStringLiteral("events/sockets")).toArray())
    if (socket.toObject().value(QStringLiteral("topics")).toArray().contains(QJsonValue(topic))) return true;
  return false;
}

int DevServerProcess::publish(const QString& type, const QJsonObject& data) {
  return controlCall("POST", QStringLiteral("events/publish"),
                     QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}})
      .toObject()
      .value(QStringLiteral("sockets"))
      .toInt();
}

void DevServerProcess::giveASilentLine() {
  // The listener is made once and kept as a member, so its port stays open after this returns and
  // later calls name the same one.
  if (!silentLine_) {
    silentLine_ = std::make_unique<QTcpServer>();
    if (!silentLine_->listen(QHostAddress::LocalHost)) throw std::runtime_error("no port for the silent line");
  }
  // The address asks for TLS but the listener speaks none: the client connects, sends its greeting
  // and waits.
  setState(QJsonObject{
      {QStringLiteral("sip_setup.wss_url"), QStringLiteral("wss://127.0.0.1:%1/ws").arg(silentLine_->serverPort())}});
}

QUrl followInBrowser(const QUrl& address) {
  QNetworkAccessManager nam;
  QNetworkRequest request(address);
  // Following the redirect automatically would load the target page and lose the Location header
  // that is wanted here.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = nam.get(request);
  EXPECT_TRUE(waitFor("the redirect answer", [&] { return reply->isFinished(); }));
  const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
  reply->deleteLater();
  return location;
}

}  // namespace tarn::test
