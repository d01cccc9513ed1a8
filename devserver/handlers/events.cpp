// The realtime events socket and its tickets.
//
//   POST /api/v1/events/ticket  {ticket, expires_in} for the bearer's user (one use, good for
//                               expires_in seconds: state "events.ticket_ttl_secs", default 30);
//                               401 without a valid token; state "events.ticket_status" answers
//                               that status instead (no ticket: the client sends an auth frame)
//   WS   /api/v1/events         ?ticket=… or a first frame {"op":"auth","token":…} (a bad or
//                               expired one closes with 4001, and so does a socket that has not
//                               authenticated after state "events.auth_deadline_ms", default
//                               10000); {"op":"subscribe","topics":[…]} adds topics and is
//                               answered {"op":"subscribed","topics":[every topic]}; a socket
//                               closes with 4001 when the session it was opened in ends (a
//                               sign-out, or its newest access token expired)
//
// Control (JSON bodies):
//   POST /_control/events/publish {type, data?, count?, user?}: the event frame to every
//        signed-in socket subscribed to the type's topic (the part before the first "."), of
//        that user only when given; count > 1 sends a burst, data gaining "seq" 0, 1, …
//   POST /_control/events/fault {mode}: "invalid_json" or "binary" (one such frame to every
//        subscribed socket now), "drop" (every events socket aborted, no close frame),
//        "double_subscribed" (the next subscribe is confirmed twice), "silent" (from now on
//        nothing is answered or pushed), "none" (ends "silent" and a pending double)
//   GET  /_control/events/sockets  [{user, topics, ticket}] of the open events sockets
// State counters: "events.connections", "events.auth_frames", "events.tickets", "events.subscribes".
// Received frames are kept for /_control/ws/frames with the token of an auth frame redacted.
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtWebSockets/QWebSocket>

#include <memory>

namespace tarn::devserver {
namespace {

const QString kPath = QStringLiteral("/api/v1/events");

struct EventSocket {
  QPointer<QWebSocket> socket;
  QString user;   // "" until authenticated
  QString token;  // the access token it was authenticated with (its own, or its ticket's)
  QStringList topics;
  bool byTicket = false;
};

struct Ticket {
  QString user;
  QDateTime expires;
  QString token;  // the access token that asked for it
};

struct EventsData {
  QHash<QString, Ticket> tickets;
  QList<std::shared_ptr<EventSocket>> sockets;
  bool silent = false;
  bool doubleSubscribed = false;
};

void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QString userOfToken(const DevServer& s, const QString& token) {
  Request r;
  r.headers.append({QByteArrayLiteral("authorization"), "Bearer " + token.toUtf8()});
  return s.bearerUser(r);
}

void onText(DevServer& s, EventsData& d, const std::shared_ptr<EventSocket>& es, const QString& text) {
  const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString op = frame.value(QStringLiteral("op")).toString();
  if (op == u"auth") {
    bump(s, "events.auth_frames");
    QJsonObject shown = frame;
    shown.insert(QStringLiteral("token"), QStringLiteral("<redacted>"));
    s.recordFrame(kPath, compact(shown).toUtf8(), false);
    const QString token = frame.value(QStringLiteral("token")).toString();
    const QString user = userOfToken(s, token);
    if (user.isEmpty()) {
      es->socket->close(static_cast<QWebSocketProtocol::CloseCode>(4001), QStringLiteral("unauthorized"));
      return;
    }
    es->user = user;
    es->token = token;
    return;
  }
  s.recordFrame(kPath, text.toUtf8(), false);
  if (op != u"subscribe" || es->user.isEmpty()) return;
  bump(s, "events.subscribes");
  for (const QJsonValue& t : frame.value(QStringLiteral("topics")).toArray())
    if (t.isString() && !es->topics.contains(t.toString())) es->topics.append(t.toString());
  if (d.silent) return;
  const QString reply = compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("subscribed")},
                                            {QStringLiteral("topics"), QJsonArray::fromStringList(es->topics)}});
  es->socket->sendTextMessage(reply);
  if (std::exchange(d.doubleSubscribed, false)) es->socket->sendTextMessage(reply);
}

// Sends the event to every signed-in socket subscribed to its topic (the part of the type before
// the first "."), of `users` only when any are named; a burst numbers its frames' "seq".
int publish(EventsData& d, const QString& type, const QJsonObject& payload, bool withData, int count,
            const QStringList& users) {
  if (d.silent) return 0;
  const QString topic = type.section(u'.', 0, 0);
  int sent = 0;
  for (const auto& es : d.sockets) {
    if (!es->socket || es->user.isEmpty() || !es->topics.contains(topic)) continue;
    if (!users.isEmpty() && !users.contains(es->user)) continue;
    for (int i = 0; i < count; ++i) {
      QJsonObject data = payload;
      if (count > 1) data.insert(QStringLiteral("seq"), i);
      QJsonObject event{{QStringLiteral("type"), type}};
      if (withData) event.insert(QStringLiteral("data"), data);
      es->socket->sendTextMessage(
          compact(QJsonObject{{QStringLiteral("op"), QStringLiteral("event")}, {QStringLiteral("event"), event}}));
    }
    ++sent;
  }
  return sent;
}

const ModuleRegistry::Add kEvents([](DevServer& server) {
  DevServer* s = &server;
  auto data = std::make_shared<EventsData>();
  server.addResetHook([data] {
    data->tickets.clear();
    data->silent = false;
    data->doubleSubscribed = false;
  });

  // A socket lasts as long as the session it was opened in: a sign-out or an expired token
  // closes it (state "events.session_check_ms", default 500, how often that is looked at).
  server.closeEndedSessions(QStringLiteral("events.session_check_ms"), 4001, [data] {
    QList<QPair<QWebSocket*, QString>> open;
    for (const std::shared_ptr<EventSocket>& es : data->sockets)
      if (es->socket && !es->user.isEmpty()) open.append({es->socket.data(), es->token});
    return open;
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/events/ticket"), [s, data](const Request& r) {
    const QVariant status = s->state().value(QStringLiteral("events.ticket_status"));
    if (status.isValid())
      return Reply::problem(status.toInt(), QStringLiteral("VELK-TEST"), QStringLiteral("No ticket"));
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Unauthorized"));
    bump(*s, "events.tickets");
    const QString ticket = QStringLiteral("tk_") + QString::number(QRandomGenerator::global()->generate64(), 36) +
                           QString::number(QRandomGenerator::global()->generate64(), 36);
    const int ttl = s->state().value(QStringLiteral("events.ticket_ttl_secs"), 30).toInt();
    data->tickets.insert(ticket, Ticket{user, QDateTime::currentDateTimeUtc().addSecs(ttl),
                                        QString::fromUtf8(r.header("authorization").mid(7))});
    return Reply::json(QJsonObject{{QStringLiteral("ticket"), ticket}, {QStringLiteral("expires_in"), ttl}});
  });

  server.addSocketHandler(kPath, [s, data](QWebSocket* socket) {
    bump(*s, "events.connections");
    auto es = std::make_shared<EventSocket>();
    es->socket = socket;
    const QString ticket = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
    if (!ticket.isEmpty()) {
      const Ticket t = data->tickets.take(ticket);
      es->byTicket = true;
      if (t.user.isEmpty() || QDateTime::currentDateTimeUtc() >= t.expires) {
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(4001), QStringLiteral("bad ticket"));
        return;
      }
      es->user = t.user;
      es->token = t.token;
    }
    s->closeUnlessAuthenticated(socket, QStringLiteral("events.auth_deadline_ms"), 4001,
                                [es] { return !es->user.isEmpty(); });
    data->sockets.append(es);
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [s, data, es](const QString& text) { onText(*s, *data, es, text); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [s](const QByteArray& bytes) { s->recordFrame(kPath, bytes, true); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [data, es] { data->sockets.removeAll(es); });
  });

  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/events/publish"), [data](const Request& r) {
        const QJsonObject body = r.json();
        const QString user = body.value(QStringLiteral("user")).toString();
        const int count = std::max(1, body.value(QStringLiteral("count")).toInt(1));
        const int sent =
            publish(*data, body.value(QStringLiteral("type")).toString(), body.value(QStringLiteral("data")).toObject(),
                    body.contains(QStringLiteral("data")) || count > 1, count,
                    user.isEmpty() ? QStringList() : QStringList{user});
        return Reply::json(QJsonObject{{QStringLiteral("sockets"), sent}});
      });
  server.setTicketRedeemer([data](const QString& ticket) {
    const Ticket t = data->tickets.take(ticket);
    return QDateTime::currentDateTimeUtc() < t.expires ? DevServer::TicketHolder{t.user, t.token}
                                                       : DevServer::TicketHolder{};
  });
  server.setEventSink([data](const QString& type, const QJsonObject& payload, const QStringList& users) {
    return publish(*data, type, payload, true, 1, users);
  });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/events/fault"), [data](const Request& r) {
    const QString mode = r.json().value(QStringLiteral("mode")).toString();
    const auto subscribed = [&] {
      QList<QWebSocket*> out;
      for (const auto& es : data->sockets)
        if (es->socket && !es->topics.isEmpty()) out.append(es->socket);
      return out;
    };
    if (mode == u"invalid_json") {
      for (QWebSocket* w : subscribed()) w->sendTextMessage(QStringLiteral("{\"op\":\"event\",\"event\":"));
    } else if (mode == u"binary") {
      for (QWebSocket* w : subscribed())
        w->sendBinaryMessage(QByteArrayLiteral(R"({"op":"event","event":{"type":"config.changed","data":{}}})"));
    } else if (mode == u"drop") {
      const auto sockets = data->sockets;
      for (const auto& es : sockets)
        if (es->socket) es->socket->abort();
    } else if (mode == u"double_subscribed") {
      data->doubleSubscribed = true;
    } else if (mode == u"silent") {
      data->silent = true;
    } else if (mode == u"none") {
      data->silent = false;
      data->doubleSubscribed = false;
    } else {
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("unknown fault mode"));
    }
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });

  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/events/sockets"), [data](const Request&) {
    QJsonArray out;
    for (const auto& es : data->sockets)
      out.append(QJsonObject{{QStringLiteral("user"), es->user},
                             {QStringLiteral("topics"), QJsonArray::fromStringList(es->topics)},
                             {QStringLiteral("ticket"), es->byTicket}});
    return Reply::json(out);
  });
});

}  // namespace
}  // namespace tarn::devserver
