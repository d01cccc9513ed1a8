#pragma once
// What the stand-in server's contract tests share: the JSON of a plain reply, a concrete path for
// a route pattern, an events socket of the test, and the demo world's two signed-in users.
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"

namespace tarn::test::contract {

inline QJsonObject body(const DevServerProcess::Plain& r) { return QJsonDocument::fromJson(r.body).object(); }

// A concrete path for a route pattern: each :name and * becomes one segment.
inline QString concrete(QString pattern) {
  static const QRegularExpression param(QStringLiteral(":[A-Za-z_]+"));
  pattern.replace(param, QStringLiteral("x"));
  if (pattern.endsWith(u'*')) pattern = pattern.chopped(1) + QStringLiteral("x");
  if (pattern.endsWith(u'/')) pattern += QStringLiteral("x");
  return pattern;
}

// An events socket of the test: open, what it was last told, and how it closed.
struct EventsSocket {
  QWebSocket socket;
  QString last;
  int closeCode = -1;
  QList<QJsonObject> events;  // the events it was sent, oldest first
  EventsSocket(DevServerProcess& server, const QString& ticket = {}) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) {
      last = t;
      const QJsonObject frame = QJsonDocument::fromJson(t.toUtf8()).object();
      if (frame.value("op").toString() == "event") events.append(frame.value("event").toObject());
    });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closeCode = socket.closeCode(); });
    QString url = server.baseUrl().replace("http://", "ws://") + "/api/v1/events";
    if (!ticket.isEmpty()) url += "?ticket=" + ticket;
    socket.open(QUrl(url));
  }
  bool connected() {
    return tarn::test::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; });
  }
  bool subscribed() {
    socket.sendTextMessage(R"({"op":"subscribe","topics":["chat"]})");
    return tarn::test::waitUntil([&] { return last.contains("subscribed"); });
  }
  bool closedWith(int code) {
    return tarn::test::waitUntil([&] { return closeCode != -1; }) && closeCode == code;
  }
};

// The demo world's two accounts, signed in to one server.
struct TwoUsers {
  DevServerProcess server{{QStringLiteral(TARN_SOURCE_DIR "/devserver/fixtures/demo_world")}};
  QByteArray demo = server.signIn();
  QByteArray alex = server.signIn(QStringLiteral("alex@example.com"), QStringLiteral("alex"));

  QJsonObject room(const QByteArray& token, const QString& id) {
    return body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms/") + id, {}, token)).value("room").toObject();
  }
  // An events socket of the user's, following the chat topic.
  std::unique_ptr<EventsSocket> following(const QByteArray& token) {
    auto socket = std::make_unique<EventsSocket>(server);
    EXPECT_TRUE(socket->connected());
    socket->socket.sendTextMessage(R"({"op":"auth","token":")" + QString::fromLatin1(token) + R"("})");
    EXPECT_TRUE(socket->subscribed());
    return socket;
  }
  QJsonObject listed(const QByteArray& token, const QString& id) {
    for (const QJsonValue& v :
         body(server.plain("GET", QStringLiteral("/api/v1/chat/rooms"), {}, token)).value("items").toArray())
      if (v.toObject().value("id").toString() == id) return v.toObject();
    return {};
  }
};

}  // namespace tarn::test::contract
