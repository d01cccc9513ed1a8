#pragma once
// What the chat routes on rooms share (chat_actions.cpp, chat_room_manage.cpp,
// chat_across_rooms.cpp, chat_e2e_relay.cpp): the call a route on one room answers, the guards
// that find its room and message, the common replies and the room's realtime notices.

#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace tarn::devserver {

inline QString isoNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
inline QString idOf(const RoomData& room) { return room.room.value(QStringLiteral("id")).toString(); }

inline Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}
inline Reply badRequest(const QString& why) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), why); }
inline Reply forbidden() {
  return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
}
inline Reply notAdmin() {
  return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-ADMIN"), QStringLiteral("Admins only"));
}
inline Reply preconditionRequired() { return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED")); }

inline QStringList memberIds(const RoomData& room) {
  QStringList out;
  for (const QJsonValue& m : room.members) out.append(m.toObject().value(QStringLiteral("user_id")).toString());
  return out;
}

inline bool isAdmin(const RoomData& room, const QString& user) {
  const std::optional<QJsonObject> member = memberOf(room, user);
  const QString role = member ? member->value(QStringLiteral("role")).toString() : QString();
  return role == u"owner" || role == u"admin";
}

inline QJsonObject* messageIn(RoomData& room, const QString& id) {
  for (QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")).toString() == id) return &m;
  return nullptr;
}

inline void messagesChanged(DevServer& s, const RoomData& room) {
  s.publishEvent(QStringLiteral("chat.room_updated"),
                 QJsonObject{{QStringLiteral("room_id"), idOf(room)},
                             {QStringLiteral("change"), QStringLiteral("messages_changed")}},
                 memberIds(room));
}

inline void ownViewChanged(DevServer& s, const RoomData& room, const QString& user, const QString& change) {
  s.publishEvent(QStringLiteral("chat.room_updated"),
                 QJsonObject{{QStringLiteral("room_id"), idOf(room)}, {QStringLiteral("change"), change}}, {user});
}

struct Call {
  DevServer& server;
  ChatData& data;
  RoomData& room;
  const Request& request;
  QString user;
};
using Action = std::function<Reply(Call&)>;
using MessageAction = std::function<Reply(Call&, QJsonObject& message)>;

inline qint64 versionOf(const QJsonObject& o) { return o.value(QStringLiteral("version")).toInteger(); }

// A body key that is null or absent leaves the field as it is; any other kind is refused.
inline std::optional<std::optional<bool>> flag(const QJsonObject& body, const char* key) {
  const QJsonValue v = body.value(QLatin1String(key));
  if (v.isNull() || v.isUndefined()) return std::optional<bool>();
  if (!v.isBool()) return std::nullopt;
  return std::optional<bool>(v.toBool());
}

// Runs `f` for a member of the request's room.
inline Handler inRoom(DevServer* s, Action f) {
  return [s, f](const Request& r) {
    ChatData& data = chatStore(*s);
    RoomData* room = data.find(r.params.value(QStringLiteral("room")));
    if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
    Call c{*s, data, *room, r, r.user};
    if (!isRoomMember(*room, c.user)) return forbidden();
    return f(c);
  };
}

// The same for a message of the room that the caller can see.
inline Handler onMessage(DevServer* s, MessageAction f) {
  return inRoom(s, [f](Call& c) {
    const QString id = c.request.params.value(QStringLiteral("message"));
    QJsonObject* m = messageIn(c.room, id);
    if (!m || hiddenFrom(c.data, id, c.user))
      return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
    return f(c, *m);
  });
}

// Runs `f` on the request's room for anyone signed in (the directory's rooms).
inline Handler anyRoom(DevServer* s, Action f) {
  return [s, f](const Request& r) {
    ChatData& data = chatStore(*s);
    RoomData* room = data.find(r.params.value(QStringLiteral("room")));
    if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
    Call c{*s, data, *room, r, r.user};
    return f(c);
  };
}

// A thread's state as `user` sees it (chat_actions.cpp): following, read mark, unread, version.
QJsonObject threadFor(const ChatData& data, const QJsonObject& root, const QString& user);

// POST /api/v1/chat/rooms (chat_room_manage.cpp); forwarding to a user makes their direct room with it.
Reply createRoom(DevServer& s, const Request& r, const QString& user);

}  // namespace tarn::devserver
