// Room creation and the chat rooms' test controls of the stand-in server, over the rooms that
// chat.cpp keeps.
//
//   POST /api/v1/chat/rooms          {kind: "direct", user_id} -> the direct room with that user
//                                    (201 new, 200 when one exists); {kind: "group", name,
//                                    description, member_ids, room_type, visibility,
//                                    join_requests} -> 201 with the new group; a blank name 422
//                                    "VELK-CHAT-NAME-REQUIRED"; state "chat.can_create" false
//                                    refuses groups with 403 "VELK-CHAT-CREATE-NOT-ALLOWED"
//   GET  /api/v1/chat/can-create     {can_create} (state "chat.can_create", default true)
//   PUT  /api/v1/chat/rooms/:room/prefs   {archived, pinned} (null leaves one as it is) -> the room
//   PUT  /api/v1/chat/rooms/:room/mute    {duration, mentions_notify, muted, until}; 204
//   POST /api/v1/chat/rooms/:room/clear   {delete_chat}: no unread left -> {cleared_seq}; with
//                                         delete_chat the room leaves the user's list
//   DELETE /api/v1/chat/rooms/:room/members/:user  the member leaves (the user's own id: the
//                                         room leaves the list); 204. Counted in "chat.left"
//   PATCH /api/v1/chat/rooms/:room      {name, description, …} (null keeps one) -> {room, members}
//   PUT | DELETE /api/v1/chat/rooms/:room/archive    archives or restores -> {room, members}
//   PUT  /api/v1/chat/rooms/:room/owner  {user_id}: that member owns the room, the caller becomes
//                                        an admin -> {room, members}
//   PUT  /api/v1/chat/rooms/:room/members/:user/role {role: admin|member} -> the room
//   PUT  /api/v1/chat/rooms/:room/avatar raw bytes (none: 422) -> 204, has_avatar; kept in state
//                                        "chat.avatar_bytes"
//   GET  /api/v1/chat/rooms/:room/webhooks           {items}
//   POST /api/v1/chat/rooms/:room/webhooks           {direction, name, url, …} -> 201 {webhook,
//                                        path (incoming) | secret (outgoing)}
//   POST /api/v1/chat/rooms/:room/webhooks/:id/rotate  a new path or secret, as above
//   PATCH | DELETE /api/v1/chat/rooms/:room/webhooks/:id  {enabled} -> the webhook | 204
//   POST /api/v1/chat/forward  {message_ids, room_id, to_room_ids, to_user_ids}: copies of the
//                              messages (forwarded, from the source room's name) in every target
//                              room, a person's direct room made when missing -> {items: [{code,
//                              messages, room_id, user_id}]}; a target the user is not in: code
//                              "VELK-CHAT-ROOM-NOT-FOUND". Counted in "chat.forwarded"
// Control (JSON bodies):
//   POST /_control/chat/generate     {count}: that many generated rooms after the fixture's
//                                    ("gen-00000" …, every 7th direct, every 5th with unread
//                                    messages, every 500th pinned, every 97th archived), newest first
//   POST /_control/chat/incoming     {room, sender, body}: a message from `sender` (unread for the
//                                    user) -> {room_id, message_id, seq, sender_user_id}, the data
//                                    of the chat.message_created event a test then publishes
// Bodies the server keeps are counted in state "chat.created".
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

#include <functional>
#include <memory>
#include <utility>

namespace tarn::devserver {
namespace {

QString isoAt(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

QJsonObject baseRoom(const QString& id, const QString& kind, const QString& name, const QString& now) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("kind"), kind},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("room_type"), QStringLiteral("discussion")},
                     {QStringLiteral("activity_at"), now},
                     {QStringLiteral("created_at"), now},
                     {QStringLiteral("can_manage"), true},
                     {QStringLiteral("can_post"), true},
                     {QStringLiteral("legal_hold"), false},
                     {QStringLiteral("member_count"), 1},
                     {QStringLiteral("last_seq"), 0},
                     {QStringLiteral("my_last_read_seq"), 0},
                     {QStringLiteral("unread"), 0},
                     {QStringLiteral("my_muted"), false},
                     {QStringLiteral("my_role"), QStringLiteral("owner")},
                     {QStringLiteral("version"), 1}};
}

QJsonObject member(const QString& user, const QString& role, const QString& now, QString name = {}) {
  if (name.isEmpty()) name = user == u"u-demo" ? QStringLiteral("Demo User") : user;
  return QJsonObject{{QStringLiteral("user_id"), user},
                     {QStringLiteral("display_name"), name},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("joined_at"), now},
                     {QStringLiteral("last_read_seq"), 0}};
}

RoomData generated(int i, const QDateTime& newest) {
  const QString id = QStringLiteral("gen-%1").arg(i, 5, 10, QLatin1Char('0'));
  const bool direct = i % 7 == 3;
  const QString at = isoAt(newest.addSecs(-60 * qint64(i)));
  const QString name = direct ? QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0'))
                              : QStringLiteral("Room %1").arg(i, 5, 10, QLatin1Char('0'));
  RoomData r;
  r.room = baseRoom(id, direct ? QStringLiteral("direct") : QStringLiteral("group"), name, at);
  const qint64 last = 3;
  const qint64 unread = i % 5 == 0 ? 1 + i % 4 : 0;
  r.room.insert(QStringLiteral("created_at"), isoAt(newest.addDays(-400)));
  r.room.insert(QStringLiteral("last_message_at"), at);
  r.room.insert(QStringLiteral("last_seq"), last);
  r.room.insert(QStringLiteral("my_last_read_seq"), last - unread);
  r.room.insert(QStringLiteral("unread"), unread);
  r.room.insert(QStringLiteral("member_count"), direct ? 2 : 3 + i % 9);
  r.room.insert(QStringLiteral("my_role"), QStringLiteral("member"));
  if (direct) r.room.insert(QStringLiteral("peer_user_id"), QStringLiteral("g-%1").arg(i, 5, 10, QLatin1Char('0')));
  if (i % 500 == 7) r.room.insert(QStringLiteral("my_pinned_at"), at);
  if (i % 97 == 11) r.room.insert(QStringLiteral("my_archived_at"), at);
  const QString sender = direct ? QStringLiteral("g-%1").arg(i, 5, 10, QLatin1Char('0')) : QStringLiteral("u-ann");
  const QString senderName = direct ? name : QStringLiteral("Ann");
  const QString preview = QStringLiteral("Update %1").arg(i);
  r.room.insert(QStringLiteral("last_message"), QJsonObject{{QStringLiteral("at"), at},
                                                            {QStringLiteral("direction"), QStringLiteral("in")},
                                                            {QStringLiteral("id"), id + QStringLiteral(".m3")},
                                                            {QStringLiteral("kind"), QStringLiteral("text")},
                                                            {QStringLiteral("preview"), preview},
                                                            {QStringLiteral("sender_name"), senderName}});
  r.members = QJsonArray{member(QStringLiteral("u-demo"), QStringLiteral("member"), at),
                         member(sender, QStringLiteral("owner"), at, senderName)};
  for (qint64 seq = 1; seq <= last; ++seq)
    r.messages.append(makeMessage(id, seq, sender, seq == last ? preview : QStringLiteral("Message %1").arg(seq), at));
  return r;
}

Reply createRoom(DevServer& s, ChatData& data, const Request& r, const QString& user) {
  const QJsonObject body = r.json();
  const QString kind = body.value(QStringLiteral("kind")).toString();
  const QString now = isoAt(QDateTime::currentDateTimeUtc());
  if (kind == u"direct") {
    const QString peer = body.value(QStringLiteral("user_id")).toString();
    if (peer.isEmpty() || peer == user)
      return Reply::problem(422, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("no peer"));
    for (const RoomData& room : data.rooms)
      if (room.room.value(QStringLiteral("kind")).toString() == u"direct" &&
          room.room.value(QStringLiteral("peer_user_id")).toString() == peer)
        return Reply::json(room.room);
    RoomData room;
    room.room = baseRoom(QStringLiteral("dm-%1-%2").arg(user, peer), kind, peer, now);
    room.room.insert(QStringLiteral("peer_user_id"), peer);
    room.room.insert(QStringLiteral("member_count"), 2);
    room.members = QJsonArray{member(user, QStringLiteral("member"), now), member(peer, QStringLiteral("member"), now)};
    data.rooms.prepend(room);
    s.state().insert(QStringLiteral("chat.created"), s.state().value(QStringLiteral("chat.created")).toInt() + 1);
    return Reply::json(room.room, 201);
  }
  if (kind != u"group") return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad kind"));
  if (!s.state().value(QStringLiteral("chat.can_create"), true).toBool())
    return Reply::problem(403, QStringLiteral("VELK-CHAT-CREATE-NOT-ALLOWED"), QStringLiteral("Not allowed"));
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  if (name.isEmpty())
    return Reply::problem(422, QStringLiteral("VELK-CHAT-NAME-REQUIRED"), QStringLiteral("A name is required"));
  static int next = 1;
  RoomData room;
  room.room = baseRoom(QStringLiteral("grp-%1").arg(next++), kind, name, now);
  room.members = QJsonArray{member(user, QStringLiteral("owner"), now)};
  for (const QJsonValue& m : body.value(QStringLiteral("member_ids")).toArray())
    room.members.append(member(m.toString(), QStringLiteral("member"), now));
  room.room.insert(QStringLiteral("member_count"), room.members.size());
  for (const char* key : {"description", "room_type", "visibility", "join_requests"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (!v.isNull() && !v.isUndefined()) room.room.insert(QLatin1String(key), v);
  }
  data.rooms.prepend(room);
  s.state().insert(QStringLiteral("chat.created"), s.state().value(QStringLiteral("chat.created")).toInt() + 1);
  return Reply::json(room.room, 201);
}

// Files a forwarded copy as the room's newest message.
QJsonObject fileCopy(RoomData& room, const QJsonObject& original, const QString& user, const QString& fromName) {
  const QString now = isoAt(QDateTime::currentDateTimeUtc());
  const QString roomId = room.room.value(QStringLiteral("id")).toString();
  const qint64 seq = room.room.value(QStringLiteral("last_seq")).toInteger() + 1;
  QJsonObject m = makeMessage(roomId, seq, user, original.value(QStringLiteral("body")).toString(), now);
  m.insert(QStringLiteral("forwarded"), true);
  m.insert(QStringLiteral("forwarded_from"), QJsonObject{{QStringLiteral("name"), fromName}});
  room.messages.append(m);
  room.room.insert(QStringLiteral("last_seq"), seq);
  room.room.insert(QStringLiteral("my_last_read_seq"), seq);
  room.room.insert(QStringLiteral("activity_at"), now);
  room.room.insert(QStringLiteral("last_message_at"), now);
  room.room.insert(QStringLiteral("last_message"),
                   QJsonObject{{QStringLiteral("at"), now},
                               {QStringLiteral("direction"), QStringLiteral("out")},
                               {QStringLiteral("id"), m.value(QStringLiteral("id"))},
                               {QStringLiteral("kind"), QStringLiteral("text")},
                               {QStringLiteral("preview"), m.value(QStringLiteral("body")).toString().left(120)}});
  return m;
}

Reply forward(DevServer& s, ChatData& data, const Request& r, const QString& user) {
  const QJsonObject body = r.json();
  RoomData* from = data.find(body.value(QStringLiteral("room_id")).toString());
  if (!from) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  QList<QJsonObject> originals;
  for (const QJsonValue& id : body.value(QStringLiteral("message_ids")).toArray())
    for (const QJsonObject& m : from->messages)
      if (m.value(QStringLiteral("id")).toString() == id.toString()) originals.append(m);
  if (originals.isEmpty())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
  const QString fromName = from->room.value(QStringLiteral("name")).toString();
  QJsonArray items;
  auto deliver = [&](RoomData* target, const QString& roomId, const QString& userId) {
    QJsonObject item{{QStringLiteral("room_id"), roomId},
                     {QStringLiteral("user_id"), userId.isEmpty() ? QJsonValue() : QJsonValue(userId)}};
    if (!target) {
      item.insert(QStringLiteral("code"), QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"));
      item.insert(QStringLiteral("messages"), QJsonArray());
    } else {
      QJsonArray copies;
      for (const QJsonObject& m : originals) copies.append(fileCopy(*target, m, user, fromName));
      item.insert(QStringLiteral("code"), QJsonValue::Null);
      item.insert(QStringLiteral("messages"), copies);
      s.state().insert(QStringLiteral("chat.forwarded"), s.state().value(QStringLiteral("chat.forwarded")).toInt() + 1);
    }
    items.append(item);
  };
  for (const QJsonValue& v : body.value(QStringLiteral("to_room_ids")).toArray())
    deliver(data.find(v.toString()), v.toString(), {});
  for (const QJsonValue& v : body.value(QStringLiteral("to_user_ids")).toArray()) {
    const QString peer = v.toString();
    Request open;
    open.body = QJsonDocument(
                    QJsonObject{{QStringLiteral("kind"), QStringLiteral("direct")}, {QStringLiteral("user_id"), peer}})
                    .toJson();
    const Reply made = createRoom(s, data, open, user);
    const QString roomId = QJsonDocument::fromJson(made.body).object().value(QStringLiteral("id")).toString();
    deliver(data.find(roomId), roomId, peer);
  }
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

Reply incoming(ChatData& data, const Request& r) {
  const QJsonObject body = r.json();
  RoomData* room = data.find(body.value(QStringLiteral("room")).toString());
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  const QString sender = body.value(QStringLiteral("sender")).toString(QStringLiteral("u-ann"));
  const QString text = body.value(QStringLiteral("body")).toString(QStringLiteral("Hello"));
  const QString now = isoAt(QDateTime::currentDateTimeUtc());
  const QString roomId = room->room.value(QStringLiteral("id")).toString();
  const qint64 seq = room->room.value(QStringLiteral("last_seq")).toInteger() + 1;
  const QJsonObject m = makeMessage(roomId, seq, sender, text, now);
  room->messages.append(m);
  const qint64 read = room->room.value(QStringLiteral("my_last_read_seq")).toInteger();
  room->room.insert(QStringLiteral("last_seq"), seq);
  room->room.insert(QStringLiteral("unread"), seq - read);
  room->room.insert(QStringLiteral("activity_at"), now);
  room->room.insert(QStringLiteral("last_message_at"), now);
  QString senderName = sender;
  for (const QJsonValue& v : room->members)
    if (v.toObject().value(QStringLiteral("user_id")).toString() == sender)
      senderName = v.toObject().value(QStringLiteral("display_name")).toString();
  room->room.insert(QStringLiteral("last_message"), QJsonObject{{QStringLiteral("at"), now},
                                                                {QStringLiteral("direction"), QStringLiteral("in")},
                                                                {QStringLiteral("id"), m.value(QStringLiteral("id"))},
                                                                {QStringLiteral("kind"), QStringLiteral("text")},
                                                                {QStringLiteral("preview"), text.left(120)},
                                                                {QStringLiteral("sender_name"), senderName}});
  return Reply::json(QJsonObject{{QStringLiteral("room_id"), roomId},
                                 {QStringLiteral("message_id"), m.value(QStringLiteral("id"))},
                                 {QStringLiteral("seq"), seq},
                                 {QStringLiteral("sender_user_id"), sender}});
}

Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}

Reply prefs(RoomData& room, const Request& r) {
  const QJsonObject body = r.json();
  const QString now = isoAt(QDateTime::currentDateTimeUtc());
  for (const auto& [key, field] : {std::pair{"archived", "my_archived_at"}, std::pair{"pinned", "my_pinned_at"}}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (!v.isBool()) continue;
    if (v.toBool())
      room.room.insert(QLatin1String(field), now);
    else
      room.room.remove(QLatin1String(field));
  }
  return Reply::json(room.room);
}

Reply mute(RoomData& room, const Request& r) {
  const QJsonObject body = r.json();
  if (!body.value(QStringLiteral("muted")).isBool())
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("no muted"));
  const bool muted = body.value(QStringLiteral("muted")).toBool();
  room.room.insert(QStringLiteral("my_muted"), muted);
  const QString duration = body.value(QStringLiteral("duration")).toString();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QJsonValue until = body.value(QStringLiteral("until"));
  if (duration == u"8h") until = isoAt(now.addSecs(8 * 3600));
  if (duration == u"1w") until = isoAt(now.addDays(7));
  if (muted && until.isString())
    room.room.insert(QStringLiteral("my_muted_until"), until);
  else
    room.room.remove(QStringLiteral("my_muted_until"));
  if (body.value(QStringLiteral("mentions_notify")).isBool())
    room.room.insert(QStringLiteral("my_mentions_notify"), body.value(QStringLiteral("mentions_notify")));
  return noContent();
}

Reply detailOf(const RoomData& room) {
  return Reply::json(QJsonObject{{QStringLiteral("room"), room.room}, {QStringLiteral("members"), room.members}});
}

void setRole(RoomData& room, const QString& user, const QString& role) {
  QJsonArray members;
  for (const QJsonValue& v : room.members) {
    QJsonObject m = v.toObject();
    if (m.value(QStringLiteral("user_id")).toString() == user) m.insert(QStringLiteral("role"), role);
    members.append(m);
  }
  room.members = members;
}

struct Webhooks {
  QHash<QString, QList<QJsonObject>> byRoom;
  int next = 1;
};

QJsonObject webhookSecret(const QJsonObject& hook, int serial) {
  QJsonObject reply{{QStringLiteral("webhook"), hook},
                    {QStringLiteral("path"), QJsonValue::Null},
                    {QStringLiteral("secret"), QJsonValue::Null}};
  const QString id = hook.value(QStringLiteral("id")).toString();
  if (hook.value(QStringLiteral("direction")).toString() == u"incoming")
    reply.insert(QStringLiteral("path"), QStringLiteral("/api/v1/hooks/%1-k%2").arg(id).arg(serial));
  else
    reply.insert(QStringLiteral("secret"), QStringLiteral("whsec-%1-%2").arg(id).arg(serial));
  return reply;
}

const ModuleRegistry::Add kChatRoomsAdmin([](DevServer& server) {
  DevServer* s = &server;
  auto userOf = [s](const Request& r) {
    const QString user = s->bearerUser(r);
    return user.isEmpty() ? QStringLiteral("u-demo") : user;
  };
  auto unavailable = [] { return Reply::problem(503, QStringLiteral("VELK-UNAVAILABLE"), QStringLiteral("No rooms")); };
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms"),
                    [s, userOf, unavailable](const Request& r) {
                      ChatData* data = chatStoreOf(*s);
                      return data ? createRoom(*s, *data, r, userOf(r)) : unavailable();
                    });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/forward"),
                    [s, userOf, unavailable](const Request& r) {
                      ChatData* data = chatStoreOf(*s);
                      return data ? forward(*s, *data, r, userOf(r)) : unavailable();
                    });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/can-create"), [s](const Request&) {
    return Reply::json(QJsonObject{
        {QStringLiteral("can_create"), s->state().value(QStringLiteral("chat.can_create"), true).toBool()}});
  });
  // Runs `f` on the request's room, or answers 404.
  auto inRoom = [s, unavailable](std::function<Reply(ChatData&, RoomData&, const Request&)> f) {
    return [s, unavailable, f](const Request& r) {
      ChatData* data = chatStoreOf(*s);
      if (!data) return unavailable();
      RoomData* room = data->find(r.params.value(QStringLiteral("room")));
      return room ? f(*data, *room, r)
                  : Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
    };
  };
  const QString room = QStringLiteral("/api/v1/chat/rooms/:room");
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/prefs"),
                    inRoom([](ChatData&, RoomData& room, const Request& r) { return prefs(room, r); }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/mute"),
                    inRoom([](ChatData&, RoomData& room, const Request& r) { return mute(room, r); }));
  server.addHandler(
      QStringLiteral("POST"), room + QStringLiteral("/clear"),
      inRoom([](ChatData& data, RoomData& room, const Request& r) {
        const qint64 last = room.room.value(QStringLiteral("last_seq")).toInteger();
        const QString id = room.room.value(QStringLiteral("id")).toString();
        if (r.json().value(QStringLiteral("delete_chat")).toBool()) {
          data.rooms.removeIf([&](const RoomData& d) { return d.room.value(QStringLiteral("id")).toString() == id; });
          return Reply::json(QJsonObject{{QStringLiteral("cleared_seq"), last}});
        }
        room.room.insert(QStringLiteral("my_cleared_seq"), last);
        room.room.insert(QStringLiteral("my_last_read_seq"), last);
        room.room.insert(QStringLiteral("unread"), 0);
        room.room.insert(QStringLiteral("my_mention_unread"), 0);
        return Reply::json(QJsonObject{{QStringLiteral("cleared_seq"), last}});
      }));
  server.addHandler(
      QStringLiteral("DELETE"), room + QStringLiteral("/members/:user"),
      inRoom([s, userOf](ChatData& data, RoomData& room, const Request& r) {
        const QString user = r.params.value(QStringLiteral("user"));
        QJsonArray kept;
        for (const QJsonValue& m : room.members)
          if (m.toObject().value(QStringLiteral("user_id")).toString() != user) kept.append(m);
        room.members = kept;
        s->state().insert(QStringLiteral("chat.left"), s->state().value(QStringLiteral("chat.left")).toInt() + 1);
        if (user == userOf(r)) {
          const QString id = room.room.value(QStringLiteral("id")).toString();
          data.rooms.removeIf([&](const RoomData& d) { return d.room.value(QStringLiteral("id")).toString() == id; });
        }
        return noContent();
      }));
  server.addHandler(QStringLiteral("PATCH"), room, inRoom([](ChatData&, RoomData& room, const Request& r) {
                      const QJsonObject body = r.json();
                      for (const char* key : {"name", "description", "visibility", "join_requests", "category"}) {
                        const QJsonValue v = body.value(QLatin1String(key));
                        if (!v.isNull() && !v.isUndefined()) room.room.insert(QLatin1String(key), v);
                      }
                      room.room.insert(QStringLiteral("version"),
                                       room.room.value(QStringLiteral("version")).toInteger() + 1);
                      return detailOf(room);
                    }));
  for (const char* method : {"PUT", "DELETE"}) {
    const bool archive = QLatin1String(method) == u"PUT";
    server.addHandler(QLatin1String(method), room + QStringLiteral("/archive"),
                      inRoom([archive](ChatData&, RoomData& room, const Request&) {
                        if (archive)
                          room.room.insert(QStringLiteral("archived_at"), isoAt(QDateTime::currentDateTimeUtc()));
                        else
                          room.room.remove(QStringLiteral("archived_at"));
                        return detailOf(room);
                      }));
  }
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/owner"),
                    inRoom([userOf](ChatData&, RoomData& room, const Request& r) {
                      const QString user = r.json().value(QStringLiteral("user_id")).toString();
                      setRole(room, userOf(r), QStringLiteral("admin"));
                      setRole(room, user, QStringLiteral("owner"));
                      room.room.insert(QStringLiteral("my_role"), QStringLiteral("admin"));
                      return detailOf(room);
                    }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/members/:user/role"),
                    inRoom([](ChatData&, RoomData& room, const Request& r) {
                      const QString role = r.json().value(QStringLiteral("role")).toString();
                      if (role != u"admin" && role != u"member")
                        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad role"));
                      setRole(room, r.params.value(QStringLiteral("user")), role);
                      return Reply::json(room.room);
                    }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/avatar"),
                    inRoom([s](ChatData&, RoomData& room, const Request& r) {
                      if (r.body.isEmpty())
                        return Reply::problem(422, QStringLiteral("VELK-CHAT-MEDIA-INVALID"), QStringLiteral("empty"));
                      room.room.insert(QStringLiteral("has_avatar"), true);
                      s->state().insert(QStringLiteral("chat.avatar_bytes"), qint64(r.body.size()));
                      return noContent();
                    }));
  auto hooks = std::make_shared<Webhooks>();
  server.addResetHook([hooks] { *hooks = Webhooks(); });
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/webhooks"),
                    inRoom([hooks](ChatData&, RoomData& room, const Request&) {
                      QJsonArray items;
                      for (const QJsonObject& h : hooks->byRoom.value(room.room.value(QStringLiteral("id")).toString()))
                        items.append(h);
                      return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
                    }));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/webhooks"),
                    inRoom([hooks, userOf](ChatData&, RoomData& room, const Request& r) {
                      const QJsonObject body = r.json();
                      const QString name = body.value(QStringLiteral("name")).toString().trimmed();
                      const QString direction = body.value(QStringLiteral("direction")).toString();
                      if (name.isEmpty() || (direction != u"incoming" && direction != u"outgoing"))
                        return Reply::problem(422, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad webhook"));
                      const QString roomId = room.room.value(QStringLiteral("id")).toString();
                      const int serial = hooks->next++;
                      QJsonObject hook{{QStringLiteral("id"), QStringLiteral("wh-%1").arg(serial)},
                                       {QStringLiteral("room_id"), roomId},
                                       {QStringLiteral("name"), name},
                                       {QStringLiteral("direction"), direction},
                                       {QStringLiteral("enabled"), true},
                                       {QStringLiteral("created_at"), isoAt(QDateTime::currentDateTimeUtc())},
                                       {QStringLiteral("created_by"), userOf(r)},
                                       {QStringLiteral("rate_per_min"), 60},
                                       {QStringLiteral("version"), 1}};
                      if (direction == u"outgoing")
                        hook.insert(QStringLiteral("url"), body.value(QStringLiteral("url")));
                      hooks->byRoom[roomId].append(hook);
                      return Reply::json(webhookSecret(hook, serial), 201);
                    }));
  auto hookOf = [hooks](RoomData& room, const Request& r) -> QJsonObject* {
    for (QJsonObject& h : hooks->byRoom[room.room.value(QStringLiteral("id")).toString()])
      if (h.value(QStringLiteral("id")).toString() == r.params.value(QStringLiteral("hook"))) return &h;
    return nullptr;
  };
  const Reply noHook =
      Reply::problem(404, QStringLiteral("VELK-CHAT-WEBHOOK-NOT-FOUND"), QStringLiteral("No such webhook"));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/webhooks/:hook/rotate"),
                    inRoom([hooks, hookOf, noHook](ChatData&, RoomData& room, const Request& r) {
                      QJsonObject* h = hookOf(room, r);
                      return h ? Reply::json(webhookSecret(*h, hooks->next++)) : noHook;
                    }));
  server.addHandler(QStringLiteral("PATCH"), room + QStringLiteral("/webhooks/:hook"),
                    inRoom([hookOf, noHook](ChatData&, RoomData& room, const Request& r) {
                      QJsonObject* h = hookOf(room, r);
                      if (!h) return noHook;
                      const QJsonValue enabled = r.json().value(QStringLiteral("enabled"));
                      if (enabled.isBool()) h->insert(QStringLiteral("enabled"), enabled);
                      return Reply::json(*h);
                    }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/webhooks/:hook"),
                    inRoom([hooks, noHook](ChatData&, RoomData& room, const Request& r) {
                      QList<QJsonObject>& list = hooks->byRoom[room.room.value(QStringLiteral("id")).toString()];
                      const qsizetype before = list.size();
                      list.removeIf([&](const QJsonObject& h) {
                        return h.value(QStringLiteral("id")).toString() == r.params.value(QStringLiteral("hook"));
                      });
                      return list.size() == before ? noHook : noContent();
                    }));
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/generate"),
                           [s, unavailable](const Request& r) {
                             ChatData* data = chatStoreOf(*s);
                             if (!data) return unavailable();
                             const int count = r.json().value(QStringLiteral("count")).toInt();
                             const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-30);
                             for (int i = 0; i < count; ++i) data->rooms.append(generated(i, newest));
                             return Reply::json(QJsonObject{{QStringLiteral("rooms"), data->rooms.size()}});
                           });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/incoming"),
                           [s, unavailable](const Request& r) {
                             ChatData* data = chatStoreOf(*s);
                             return data ? incoming(*data, r) : unavailable();
                           });
});

}  // namespace
}  // namespace tarn::devserver
