#pragma once
// The push-to-talk service against the stand-in server, on a fake clock: a signed-in session
// whose service joins the default channel by itself, the host's stand-in on the test's
// ChannelHub, the lines the service logs, and a second device of the same user.
#include "app/ptt/ptt_providers.h"
#include "tests/ptt/ptt_host_stand_in.h"
#include "tests/support/qt_test_support.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonDocument>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

namespace tarn::test {

// Lines the service logs.
struct PttLogLines {
  static inline QStringList* lines = nullptr;
  static inline QtMessageHandler previous = nullptr;
  QStringList seen;
  PttLogLines() {
    lines = &seen;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
      if (lines && text.startsWith(u"[ptt]")) lines->append(text);
      if (previous) previous(type, ctx, text);
    });
  }
  ~PttLogLines() {
    qInstallMessageHandler(previous);
    lines = nullptr;
  }
  int count(const QString& prefix) const {
    return int(std::count_if(seen.begin(), seen.end(), [&](const QString& l) { return l.startsWith(prefix); }));
  }
};

// A second device of the same user on a channel's audio socket.
struct PttListener {
  QWebSocket socket;
  QList<QJsonObject> texts;
  QList<QByteArray> packets;
  PttListener(DevServerProcess& server, const QString& channel) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& t) { texts.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
    QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
                     [this](const QByteArray& b) { packets.append(b.mid(4)); });
    const auto login = server.plain("POST", "/api/v1/auth/login", R"({"login":"demo@example.com","password":"demo"})");
    const QString token = QJsonDocument::fromJson(login.body).object().value("access_token").toString();
    QObject::connect(&socket, &QWebSocket::connected, [this, token] {
      socket.sendTextMessage(QStringLiteral(R"({"op":"auth","token":"%1"})").arg(token));
    });
    socket.open(QUrl(server.baseUrl().replace("http://", "ws://") + "/api/v1/me/ptt/channels/" + channel + "/audio"));
  }
  bool has(const char* op) const {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QJsonObject& o) { return o.value("op") == QLatin1String(op); });
  }
};

struct PttFixture {
  platform::ChannelHub hub;
  PttHostStandIn host{hub};
  PttLogLines log;
  // The demo user, and Kim to sign in beside them.
  SignedInSession session{{ptt::pttBridgeProvider.overrideWithValue(std::make_shared<ptt::PttNativeBridge>(hub))},
                          {QStringLiteral(TARN_SOURCE_DIR "/tests/core/realtime/fixtures")}};
  std::shared_ptr<ptt::PttService> service;

  // Signs in and starts the service, which joins the default channel "c-ops" by itself.
  ::testing::AssertionResult start() {
    session.signIn();
    service = session.container->read(ptt::pttServiceProvider);
    return waitFor("the channel list", [&] { return s().channelsLoaded; });
  }
  const ptt::PttState& s() const { return service->state(); }
  ::testing::AssertionResult ready() {
    return waitFor("the link ready", [&] { return s().link == ptt::PttLinkStatus::ready; });
  }
  void advance(platform::Millis d) { session.clock.advance(d); }
  QJsonArray sockets() { return session.server.control("GET", "ptt/sockets").toArray(); }
  std::optional<QString> stored(const QString& key) { return runTask(session.store.read(key)); }
};

}  // namespace tarn::test
