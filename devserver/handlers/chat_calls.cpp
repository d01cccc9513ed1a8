// Joining, leaving and ending a call started from a stand-in chat room (members of its room):
//
//   POST /api/v1/chat/calls/:call/join    the user among the participants -> the call
//   POST /api/v1/chat/calls/:call/leave   the user no longer among them   -> the call
//   POST /api/v1/chat/calls/:call/end     the one who started it, or an owner or admin of a
//        group room (others 403 "VELK-CHAT-NOT-ADMIN"): ended_at now, the room's
//        active_call_id cleared                                          -> the call
// An ended call refuses all three with 409 "VELK-CHAT-CALL-ENDED"; an unknown one is 404
// "VELK-CHAT-CALL-NOT-FOUND". Each change sends chat.room_updated {room_id, change: "call"}
// to the room's members.
// Control: POST /_control/chat/rooms/:room/call {started_by, participants?, video?} starts a
// call in the room as that member (the room's active_call_id) and files its message with the
// call's card, as the server does when a member starts one -> the call.
// Control: POST /_control/chat/rooms/:room/e2e {enabled} sets the room's e2e_enabled flag alone
// (no group is made), for screens that only show it; chat.room_updated "settings" follows.
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

Reply act(DevServer& s, const Request& r, const QString& step) {
  ChatData& data = chatStore(s);
  const QString user = r.user;
  const auto it = data.calls.find(r.params.value(QStringLiteral("call")));
  if (it == data.calls.end())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-CALL-NOT-FOUND"), QStringLiteral("No such call"));
  RoomData* room = data.find(it->value(QStringLiteral("room_id")).toString());
  if (!room || !isRoomMember(*room, user))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-FORBIDDEN"), QStringLiteral("Not a member"));
  QJsonObject call = *it;
  if (!call.value(QStringLiteral("ended_at")).isNull() && call.contains(QStringLiteral("ended_at")))
    return Reply::problem(409, QStringLiteral("VELK-CHAT-CALL-ENDED"), QStringLiteral("The call has ended"));
  QJsonArray people = call.value(QStringLiteral("participants")).toArray();
  if (step == u"join") {
    if (!people.contains(QJsonValue(user))) people.append(user);
  } else if (step == u"leave") {
    for (qsizetype i = people.size() - 1; i >= 0; --i)
      if (people.at(i).toString() == user) people.removeAt(i);
  } else {
    const std::optional<QJsonObject> member = memberOf(*room, user);
    const QString role = member ? member->value(QStringLiteral("role")).toString() : QString();
    const bool group = room->room.value(QStringLiteral("kind")).toString() == u"group";
    const bool starter = call.value(QStringLiteral("started_by")).toString() == user;
    if (!starter && !(group && (role == u"owner" || role == u"admin")))
      return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-ADMIN"), QStringLiteral("Only its starter ends it"));
    call.insert(QStringLiteral("ended_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    if (room->room.value(QStringLiteral("active_call_id")).toString() == it.key())
      room->room.insert(QStringLiteral("active_call_id"), QJsonValue::Null);
  }
  call.insert(QStringLiteral("participants"), people);
  *it = call;
  QStringList members;
  for (const QJsonValue& m : room->members) members.append(m.toObject().value(QStringLiteral("user_id")).toString());
  s.publishEvent(QStringLiteral("chat.room_updated"),
                 QJsonObject{{QStringLiteral("room_id"), room->room.value(QStringLiteral("id"))},
                             {QStringLiteral("change"), QStringLiteral("call")}},
                 members);
  return Reply::json(call);
}

Reply startAs(DevServer& s, const Request& r) {
  ChatData& data = chatStore(s);
  RoomData* room = data.find(r.params.value(QStringLiteral("room")));
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  const QJsonObject body = r.json();
  const QString starter = body.value(QStringLiteral("started_by")).toString();
  if (!isRoomMember(*room, starter))
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("started_by"));
  const bool group = room->room.value(QStringLiteral("kind")).toString() == u"group";
  const QString id = QStringLiteral("call-%1").arg(data.nextId++);
  const QString roomId = room->room.value(QStringLiteral("id")).toString();
  QJsonObject call{{QStringLiteral("id"), id},
                   {QStringLiteral("room_id"), roomId},
                   {QStringLiteral("conference"), group},
                   {QStringLiteral("dial"), group ? QStringLiteral("8000") : QStringLiteral("*8%1").arg(data.nextId)},
                   {QStringLiteral("video"), body.value(QStringLiteral("video")).toBool()},
                   {QStringLiteral("participants"), body.contains(QStringLiteral("participants"))
                                                        ? body.value(QStringLiteral("participants")).toArray()
                                                        : QJsonArray{starter}},
                   {QStringLiteral("started_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                   {QStringLiteral("started_by"), starter},
                   {QStringLiteral("ended_at"), QJsonValue::Null}};
  QJsonObject m = newMessage(*room, starter, QString());
  call.insert(QStringLiteral("message_id"), m.value(QStringLiteral("id")));
  m.insert(QStringLiteral("call"), call);
  fileMessage(*room, m, QString(), QStringLiteral("call"));
  data.calls.insert(id, call);
  room->room.insert(QStringLiteral("active_call_id"), id);
  QStringList members;
  for (const QJsonValue& v : room->members) members.append(v.toObject().value(QStringLiteral("user_id")).toString());
  s.publishEvent(
      QStringLiteral("chat.message_created"),
      QJsonObject{{QStringLiteral("room_id"), roomId}, {QStringLiteral("seq"), m.value(QStringLiteral("seq"))}},
      members);
  s.publishEvent(QStringLiteral("chat.room_updated"),
                 QJsonObject{{QStringLiteral("room_id"), roomId}, {QStringLiteral("change"), QStringLiteral("call")}},
                 members);
  return Reply::json(call);
}

const ModuleRegistry::Add kChatCalls([](DevServer& server) {
  DevServer* s = &server;
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/call"),
                           [s](const Request& r) { return startAs(*s, r); });
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/e2e"), [s](const Request& r) {
        RoomData* room = chatStore(*s).find(r.params.value(QStringLiteral("room")));
        if (!room)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
        room->room.insert(QStringLiteral("e2e_enabled"), r.json().value(QStringLiteral("enabled")).toBool());
        s->publishEvent(QStringLiteral("chat.room_updated"),
                        QJsonObject{{QStringLiteral("room_id"), room->room.value(QStringLiteral("id"))},
                                    {QStringLiteral("change"), QStringLiteral("settings")}});
        return Reply::json(room->room);
      });
  for (const QString& step : {QStringLiteral("join"), QStringLiteral("leave"), QStringLiteral("end")})
    server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/calls/:call/") + step,
                      [s, step](const Request& r) { return act(*s, r, step); });
});

}  // namespace
}  // namespace tarn::devserver
