// Live location shares in the stand-in's chat rooms, as the server runs them:
//
//   POST   /api/v1/chat/rooms/:room/live-location  {duration_s, lat, lon, accuracy_m?} from a
//          member: a message carrying the new share ("active", expires_at = now + duration),
//          filed as the room's newest (chat.message_created to the members) -> the message.
//          duration_s outside 60..28800 or a position off the globe 400 "VELK-BAD-REQUEST";
//          an encrypted room 409 "VELK-CHAT-E2E-ON"; state "chat.live_location" false 403
//          "VELK-CHAT-LIVE-LOCATION-OFF".
//   POST   /api/v1/chat/live-location/:session/position  {lat, lon, accuracy_m?, heading?,
//          speed?} from its sharer: the share's last position (point_at now) -> the share.
//   DELETE /api/v1/chat/live-location/:session  from its sharer: state "stopped", ended_at
//          now -> the share.
// Someone else's share is 403 "VELK-CHAT-FORBIDDEN", an unknown one 404
// "VELK-CHAT-LIVE-LOCATION-NOT-FOUND", one that ended (stopped or past its expiry) 409
// "VELK-CHAT-LIVE-LOCATION-ENDED" for a position. Each change goes to the room's members as
// chat.live_location {session_id, room_id, message_id, sharer_user_id, state, expires_at_ms,
// at_ms?, lat?, lon?, accuracy_m?, heading?, speed?}, and the message keeps the share as it is.
// Counted in the state: "chat.live_location.positions" (positions taken).
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

#include <cmath>

namespace tarn::devserver {
namespace {

QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

bool onGlobe(const QJsonObject& body) {
  const QJsonValue lat = body.value(QStringLiteral("lat"));
  const QJsonValue lon = body.value(QStringLiteral("lon"));
  return lat.isDouble() && lon.isDouble() && std::abs(lat.toDouble()) <= 90 && std::abs(lon.toDouble()) <= 180;
}

QStringList membersOf(const RoomData& room) {
  QStringList users;
  for (const QJsonValue& v : room.members) users.append(v.toObject().value(QStringLiteral("user_id")).toString());
  return users;
}

bool ended(const QJsonObject& share) {
  if (share.value(QStringLiteral("state")).toString() != u"active") return true;
  return QDateTime::fromString(share.value(QStringLiteral("expires_at")).toString(), Qt::ISODateWithMs) <=
         QDateTime::currentDateTimeUtc();
}

// The share written back into its message and told to the room.
void publish(DevServer& s, RoomData& room, const QJsonObject& share) {
  for (QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")) == share.value(QStringLiteral("message_id")))
      m.insert(QStringLiteral("live_location"), share);
  QJsonObject event{{QStringLiteral("session_id"), share.value(QStringLiteral("session_id"))},
                    {QStringLiteral("room_id"), share.value(QStringLiteral("room_id"))},
                    {QStringLiteral("message_id"), share.value(QStringLiteral("message_id"))},
                    {QStringLiteral("sharer_user_id"), share.value(QStringLiteral("user_id"))},
                    {QStringLiteral("state"), share.value(QStringLiteral("state"))},
                    {QStringLiteral("expires_at_ms"),
                     QDateTime::fromString(share.value(QStringLiteral("expires_at")).toString(), Qt::ISODateWithMs)
                         .toMSecsSinceEpoch()}};
  if (share.contains(QStringLiteral("point_at")))
    event.insert(QStringLiteral("at_ms"),
                 QDateTime::fromString(share.value(QStringLiteral("point_at")).toString(), Qt::ISODateWithMs)
                     .toMSecsSinceEpoch());
  for (const char* key : {"lat", "lon", "accuracy_m", "heading", "speed"})
    if (share.value(QLatin1String(key)).isDouble()) event.insert(QLatin1String(key), share.value(QLatin1String(key)));
  s.publishEvent(QStringLiteral("chat.live_location"), event, membersOf(room));
}

void takePosition(QJsonObject& share, const QJsonObject& body) {
  for (const char* key : {"lat", "lon", "accuracy_m", "heading", "speed"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (v.isDouble())
      share.insert(QLatin1String(key), v);
    else if (QLatin1String(key) != QLatin1String("lat") && QLatin1String(key) != QLatin1String("lon"))
      share.remove(QLatin1String(key));
  }
  share.insert(QStringLiteral("point_at"), iso(QDateTime::currentDateTimeUtc()));
}

Reply start(DevServer& s, const Request& r) {
  ChatData& data = chatStore(s);
  RoomData* room = data.find(r.params.value(QStringLiteral("room")));
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  if (!isRoomMember(*room, r.user))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-FORBIDDEN"), QStringLiteral("Not a member"));
  if (!s.state().value(QStringLiteral("chat.live_location"), true).toBool())
    return Reply::problem(403, QStringLiteral("VELK-CHAT-LIVE-LOCATION-OFF"), QStringLiteral("Live location is off"));
  if (room->room.value(QStringLiteral("e2e_enabled")).toBool())
    return Reply::problem(409, QStringLiteral("VELK-CHAT-E2E-ON"), QStringLiteral("The room is encrypted"));
  const QJsonObject body = r.json();
  const QJsonValue duration = body.value(QStringLiteral("duration_s"));
  if (!duration.isDouble() || duration.toDouble() < 60 || duration.toDouble() > 28800 || !onGlobe(body))
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("duration_s, lat, lon"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QJsonObject m = newMessage(*room, r.user, QString());
  QJsonObject share{{QStringLiteral("session_id"), QStringLiteral("live-%1").arg(data.nextId++)},
                    {QStringLiteral("room_id"), room->room.value(QStringLiteral("id"))},
                    {QStringLiteral("message_id"), m.value(QStringLiteral("id"))},
                    {QStringLiteral("user_id"), r.user},
                    {QStringLiteral("state"), QStringLiteral("active")},
                    {QStringLiteral("started_at"), iso(now)},
                    {QStringLiteral("expires_at"), iso(now.addSecs(qint64(duration.toDouble())))}};
  takePosition(share, body);
  m.insert(QStringLiteral("live_location"), share);
  fileMessage(*room, m, QString(), QStringLiteral("live_location"));
  data.liveShares.insert(share.value(QStringLiteral("session_id")).toString(), share);
  s.publishEvent(QStringLiteral("chat.message_created"),
                 QJsonObject{{QStringLiteral("room_id"), room->room.value(QStringLiteral("id"))},
                             {QStringLiteral("seq"), m.value(QStringLiteral("seq"))}},
                 membersOf(*room));
  return Reply::json(m);
}

Reply change(DevServer& s, const Request& r, bool stop) {
  const QString session = r.params.value(QStringLiteral("session"));
  ChatData& data = chatStore(s);
  const auto it = data.liveShares.find(session);
  if (it == data.liveShares.end())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-LIVE-LOCATION-NOT-FOUND"), QStringLiteral("No such share"));
  if (it->value(QStringLiteral("user_id")).toString() != r.user)
    return Reply::problem(403, QStringLiteral("VELK-CHAT-FORBIDDEN"), QStringLiteral("Not your share"));
  RoomData* room = data.find(it->value(QStringLiteral("room_id")).toString());
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  QJsonObject share = *it;
  if (stop) {
    if (share.value(QStringLiteral("state")).toString() == u"active") {
      share.insert(QStringLiteral("state"), QStringLiteral("stopped"));
      share.insert(QStringLiteral("ended_at"), iso(QDateTime::currentDateTimeUtc()));
    }
  } else {
    if (ended(share))
      return Reply::problem(409, QStringLiteral("VELK-CHAT-LIVE-LOCATION-ENDED"), QStringLiteral("The share ended"));
    const QJsonObject body = r.json();
    if (!onGlobe(body)) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("lat, lon"));
    takePosition(share, body);
    QVariantMap& state = s.state();
    state.insert(QStringLiteral("chat.live_location.positions"),
                 state.value(QStringLiteral("chat.live_location.positions")).toInt() + 1);
  }
  *it = share;
  publish(s, *room, share);
  return Reply::json(share);
}

const ModuleRegistry::Add kChatLiveLocation([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms/:room/live-location"),
                    [s](const Request& r) { return start(*s, r); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/live-location/:session/position"),
                    [s](const Request& r) { return change(*s, r, false); });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/live-location/:session"),
                    [s](const Request& r) { return change(*s, r, true); });
});

}  // namespace
}  // namespace tarn::devserver
