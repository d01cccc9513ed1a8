// The stand-in server started with a state file keeps what its users did across a TERM and a new
// start on the same file: a sign-in's refresh token, a chat message, an MLS key package. A state
// file it cannot take whole is named on stderr and set aside, and the server starts from the
// fixtures with none of it.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

using tarn::test::DevServerProcess;
using namespace std::chrono_literals;

namespace {

QJsonObject object(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }
QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// tarn_devserver with the demo fixtures and `--state file`, on a free port.
class StatefulServer {
 public:
  explicit StatefulServer(const QString& stateFile) {
    process_.start(QStringLiteral(TARN_BINARY_DIR "/bin/tarn_devserver"),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fixtures"),
                    DevServerProcess::fixturesDir() + QStringLiteral("/demo"), QStringLiteral("--state"), stateFile});
    QByteArray out;
    const bool started = tarn::test::waitUntil(
        [&] {
          out += process_.readAllStandardOutput();
          return out.contains('\n') || process_.state() == QProcess::NotRunning;
        },
        20s);
    if (!started || !out.startsWith("listening "))
      throw std::runtime_error("devserver did not start: " + process_.readAllStandardError().toStdString());
    base_ = QString::fromUtf8(out.mid(10, out.indexOf('\n') - 10).trimmed());
  }
  ~StatefulServer() {
    process_.kill();
    process_.waitForFinished(5000);
  }
  // Ends it as scripts/run does, with a TERM; true when it ended by itself and well.
  bool stop() {
    process_.terminate();
    return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }
  QByteArray errors() { return process_.readAllStandardError(); }

  DevServerProcess::Plain call(const QByteArray& method, const QString& path, const QByteArray& body = {},
                               const QByteArray& token = {}) {
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(base_ + path));
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    if (!tarn::test::waitUntil([&] { return reply->isFinished(); }, 20s))
      ADD_FAILURE() << "no answer to " << method.constData() << ' ' << path.toStdString();
    DevServerProcess::Plain out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
  }
  // {access_token, refresh_token, ...} of a sign-in, or of a refresh; empty when refused.
  QJsonObject signIn() {
    const auto r = call("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
    return r.status == 200 ? object(r.body) : QJsonObject();
  }
  QJsonObject refresh(const QString& refreshToken) {
    const auto r = call("POST", "/api/v1/auth/refresh", json({{"refresh_token", refreshToken}}));
    return r.status == 200 ? object(r.body) : QJsonObject();
  }

 private:
  QProcess process_;
  QString base_;
};

const QString kRoom = QStringLiteral("room-ops");
const QByteArray kKeyPackage = "a2V5IHBhY2thZ2Ugb2YgdGhlIHRlc3Q=";

// A first run that signs in, writes in a room and publishes a key package, then is ended; the
// refresh token it got.
QString firstRun(const QString& stateFile) {
  StatefulServer server(stateFile);
  const QJsonObject tokens = server.signIn();
  const QByteArray access = tokens.value("access_token").toString().toUtf8();
  EXPECT_EQ(server
                .call("POST", "/api/v1/chat/rooms/" + kRoom + "/messages",
                      R"({"body":"kept across runs","client_id":"c-kept"})", access)
                .status,
            201);
  EXPECT_EQ(server
                .call("PUT", "/api/v1/chat/devices/dev-kept/e2e/key-package",
                      json({{"key_package_base64", QString::fromLatin1(kKeyPackage)}}), access)
                .status,
            204);
  // Written a moment after the change, not only at the end.
  EXPECT_TRUE(tarn::test::waitUntil(
      [&] {
        QFile f(stateFile);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("dev-kept");
      },
      10s));
  EXPECT_TRUE(server.stop()) << server.errors().toStdString();
  return tokens.value("refresh_token").toString();
}

}  // namespace

TEST(DevServerState, ASecondRunOnTheSameFileKeepsTheSignInTheMessagesAndTheKeyPackages) {
  QTemporaryDir dir;
  const QString file = dir.filePath("state.json");
  const QString refreshToken = firstRun(file);
  ASSERT_FALSE(refreshToken.isEmpty());
  // It holds tokens: the owner's alone.
  EXPECT_FALSE(QFile(file).permissions() &
               (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

  StatefulServer again(file);
  const QJsonObject tokens = again.refresh(refreshToken);
  ASSERT_FALSE(tokens.isEmpty()) << "the first run's refresh token was refused";
  const QByteArray access = tokens.value("access_token").toString().toUtf8();
  EXPECT_EQ(again.call("GET", "/api/v1/me", {}, access).status, 200);
  const QJsonArray messages =
      object(again.call("GET", "/api/v1/chat/rooms/" + kRoom + "/messages", {}, access).body).value("items").toArray();
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_EQ(messages.last().toObject().value("body").toString(), "kept across runs");
  const QJsonArray devices =
      object(again.call("GET", "/api/v1/chat/rooms/" + kRoom + "/e2e/key-packages", {}, access).body)
          .value("devices")
          .toArray();
  ASSERT_EQ(devices.size(), 1);
  EXPECT_EQ(devices.at(0).toObject().value("device_id").toString(), "dev-kept");
  EXPECT_EQ(devices.at(0).toObject().value("key_package_base64").toString().toLatin1(), kKeyPackage);
  // The refresh spent the old token, and that too is kept.
  ASSERT_TRUE(again.stop());
  StatefulServer third(file);
  EXPECT_TRUE(third.refresh(refreshToken).isEmpty());
  EXPECT_FALSE(third.refresh(tokens.value("refresh_token").toString()).isEmpty());
}

// The state file's text with one field of a part replaced.
QByteArray withField(const QByteArray& good, const QString& part, const QString& field, const QJsonValue& value) {
  QJsonObject o = object(good);
  QJsonObject parts = o.value("parts").toObject();
  QJsonObject inner = parts.value(part).toObject();
  inner.insert(field, value);
  parts.insert(part, inner);
  o.insert("parts", parts);
  return json(o);
}

struct BadState {
  const char* name;
  std::function<QByteArray(const QByteArray& good)> spoil;
};

void PrintTo(const BadState& s, std::ostream* os) { *os << s.name; }

class DevServerBadState : public ::testing::TestWithParam<BadState> {};

TEST_P(DevServerBadState, IsNamedSetAsideAndNothingOfItIsTaken) {
  QTemporaryDir dir;
  const QString file = dir.filePath("state.json");
  const QString refreshToken = firstRun(file);
  QFile good(file);
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  const QByteArray bad = GetParam().spoil(good.readAll());
  good.close();
  QFile spoilt(file);
  ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
  spoilt.write(bad);
  spoilt.close();

  StatefulServer server(file);
  const QByteArray errors = server.errors();
  EXPECT_TRUE(errors.contains("devserver: the state file " + file.toUtf8())) << errors.toStdString();
  EXPECT_TRUE(errors.contains("starting from the fixtures")) << errors.toStdString();
  // None of it: not the sign-in, not the message.
  EXPECT_TRUE(server.refresh(refreshToken).isEmpty());
  const QByteArray access = server.signIn().value("access_token").toString().toUtf8();
  ASSERT_FALSE(access.isEmpty());
  EXPECT_FALSE(
      server.call("GET", "/api/v1/chat/rooms/" + kRoom + "/messages", {}, access).body.contains("kept across runs"));
  // The file is kept aside as it was, and a new one is written in its place.
  QFile aside(file + ".bad");
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), bad);
  ASSERT_TRUE(server.stop());
  QFile fresh(file);
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  EXPECT_EQ(object(fresh.readAll()).value("version").toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DevServerBadState,
    ::testing::Values(BadState{"CutShort", [](const QByteArray& good) { return good.left(good.size() / 2); }},
                      BadState{"NotAnObject", [](const QByteArray&) { return QByteArray("[1, 2]"); }},
                      BadState{"OfAnotherVersion",
                               [](const QByteArray& good) {
                                 QJsonObject o = object(good);
                                 o.insert("version", 2);
                                 return json(o);
                               }},
                      // The sign-in part is whole, yet it is not taken without the rest; nor the rest without it.
                      BadState{"WithAPartOfAnotherKind",
                               [](const QByteArray& good) { return withField(good, "chat", "rooms", "none"); }},
                      BadState{"WithAFieldOfAnotherKind",
                               [](const QByteArray& good) { return withField(good, "auth", "serial", "two"); }}),
    [](const ::testing::TestParamInfo<BadState>& info) { return std::string(info.param.name); });
