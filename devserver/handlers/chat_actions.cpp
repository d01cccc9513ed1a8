// What users do with the stand-in server's chat messages and rooms (data in chat_store.h).
// Every route answers 404 "VELK-CHAT-ROOM-NOT-FOUND" / "VELK-CHAT-MESSAGE-NOT-FOUND" for an
// unknown room or message and 403 "VELK-FORBIDDEN" to a caller who is not a member.
//
//   POST   /api/v1/chat/rooms/:room/messages/:message/reactions   {emoji} -> {items}
//   DELETE /api/v1/chat/rooms/:room/messages/:message/reactions?emoji       -> {items}
//          items: [{emoji, count, mine}]; an emoji empty or over 32 code units is 400
//   GET    /api/v1/chat/rooms/:room/messages/:message/reactors/users?emoji&limit&cursor
//          -> {emoji, items: [{user_id, display_name}], next_cursor}
//   PUT | DELETE /api/v1/chat/rooms/:room/messages/:message/star  If-Match required (428)
//          -> {starred, version}
//   POST   /api/v1/chat/rooms/:room/messages/:message/hide          hidden from the caller; 204
//   GET    /api/v1/chat/rooms/:room/pins                            -> {items}, newest pin first
//   PUT | DELETE /api/v1/chat/rooms/:room/pins/:message             -> {items}; group rooms:
//          owners and admins only (403 "VELK-CHAT-NOT-ADMIN")
//   PUT    /api/v1/chat/rooms/:room/pin {message_id} | DELETE       If-Match required
//          -> {room_id, name, room_type, member_count, created_by, pinned_message_id, version}
//   GET    /api/v1/chat/rooms/:room/receipts?seq  -> {items}: every member's read and delivery
//   PUT    /api/v1/chat/rooms/:room/prefs {pinned, archived}  (null: unchanged) -> the room
//   PUT    /api/v1/chat/rooms/:room/mute {muted, duration ("8h", "1w", "always"), until,
//          mentions_notify} -> the room
//   POST   /api/v1/chat/rooms/:room/clear {delete_chat} -> {cleared_seq}; delete_chat takes the
//          room out of the caller's list
//   DELETE /api/v1/chat/rooms/:room/members/:user   leaving (own id) or, for owners and admins,
//          removing; 204
//   POST   /api/v1/chat/rooms/:room/polls {question, options, multiple, anonymous, closes_at,
//          client_id} -> 201 the poll's message (a client id seen before: that message again);
//          a blank question, fewer than 2 or more than 10 options, or a repeated one: 422
//          "VELK-CHAT-POLL-INVALID"
//   PUT    /api/v1/chat/rooms/:room/polls/:poll/vote {options}  If-Match required -> the poll;
//          closed 409 "VELK-CHAT-POLL-CLOSED", a bad index (or several on a single choice) 422
//   POST   /api/v1/chat/rooms/:room/polls/:poll/close   creator or admins -> the poll
//   POST   /api/v1/chat/rooms/:room/messages/:message/tasks {provider, title, contact_number}
//          -> 201 the task, added to the message; an unknown provider 422
//          "VELK-CHAT-TASK-UNAVAILABLE" (state "chat.task_providers", default "jira,crm")
//   GET    /api/v1/chat/task-providers -> {providers}: the same list
//   POST   /api/v1/chat/rooms/:room/messages/:message/reminders {at | in_minutes} -> 201 the
//          reminder; both, neither or a time not in the future 422 "VELK-CHAT-REMINDER-INVALID"
//   GET    /api/v1/chat/rooms/:room/messages/:message/thread -> {items}: the root, then its replies
//   POST   /api/v1/chat/rooms/:room/threads/:root/read {seq}  -> the caller's thread state
//   PUT | DELETE /api/v1/chat/rooms/:room/threads/:root/follow  If-Match required -> the same
//   A message is shown with its thread state ({following, last_read_seq, unread, version})
//   once it has replies or followers; replying follows the thread.
//   POST   /api/v1/chat/rooms {kind: "direct", user_id} -> the direct room of the two (200), made
//          when there is none (201); {kind: "group", name, member_ids, ...} -> 201 a new room,
//          403 while state "chat.can_create" is false (the can-create answer)
//   POST   /api/v1/chat/scheduled {body, mention_ids, parent_id, room_id, send_at} -> 201 the
//          scheduled message (kept, never sent); blank text or a time not in the future 422
//          "VELK-CHAT-SCHEDULE-INVALID"
//   GET    /api/v1/chat/{starred|mentions|threads|reminders|scheduled}?limit&cursor(&room_id)
//          the caller's list as cursor pages {items, next_cursor (absent on the last)}
//   PATCH | DELETE /api/v1/chat/scheduled/:id  If-Match "v<version>" (none 428, stale 412);
//          PATCH {body (null: unchanged), send_at} -> the scheduled message; DELETE 204
//   DELETE /api/v1/chat/reminders/:id  If-Match required; 204
//   POST   /api/v1/chat/forward {message_ids, room_id, to_room_ids, to_user_ids} -> {items: [{room_id,
//          user_id, code, messages}]}: copies (forwarded, forwarded_from) into each target; a
//          target the caller may not post to has a code; an encrypted, deleted or foreign
//          message, none or over 20, or 0 or over 10 targets: 422 "VELK-CHAT-FORWARD-INVALID"
//   GET    /api/v1/chat/rooms/:room/mention-candidates?q&limit -> {all_allowed, members}
//   GET    /api/v1/chat/rooms/:room/call-targets -> {members: [{user_id, display_name,
//          extension?}], conference? (group rooms: {extension, name})}
//   POST   /api/v1/chat/rooms/:room/calls {video} -> 201 the call; the room's active_call_id;
//          GET /api/v1/chat/calls/:call -> the call (members of its room)
// Room administration (owners and admins; others 403 "VELK-CHAT-NOT-ADMIN"); each change bumps
// the room's version and sends chat.room_updated ("members" or "settings") to the members:
//   POST   /api/v1/chat/rooms/:room/members {user_ids}        -> {room, members}
//   PATCH  /api/v1/chat/rooms/:room  If-Match required, {category, description, join_requests,
//          name, visibility} (null: unchanged)                  -> {room, members}
//   PUT | DELETE /api/v1/chat/rooms/:room/archive              -> {room, members}
//   PUT    /api/v1/chat/rooms/:room/owner {user_id}            -> {room, members}
//   POST   /api/v1/chat/rooms/:room/join-requests/:user {approve}; 204
//   PUT    /api/v1/chat/rooms/:room/members/:user/role {role}  If-Match required -> summary
//   PUT    /api/v1/chat/rooms/:room/type {room_type}           If-Match required -> summary
//   GET    /api/v1/chat/rooms/:room/settings                   -> summary (any member)
//   PUT    /api/v1/chat/rooms/:room/mention-policy {policy}    If-Match "v<version>" (else 412)
//   PUT | DELETE | GET /api/v1/chat/rooms/:room/avatar         raw bytes; none 404 (GET: members)
//   PUT | DELETE /api/v1/chat/blocks/:user                     the caller's blocks; 204
//   GET    /api/v1/chat/search?q&room_id&limit&cursor  the caller's rooms' messages whose text
//          holds q (any case; not deleted, encrypted or hidden), newest first -> {items:
//          [{message, highlights: [{start, end}], room_kind, room_name}], next_cursor}
//   GET    /api/v1/chat/directory?q&limit   group rooms that are public or take join requests,
//          q matching name or description -> {items: [DirectoryRoom]}
//   POST   /api/v1/chat/rooms/:room/join    public rooms -> {room, members}; else 403
//          "VELK-CHAT-JOIN-NOT-ALLOWED", a member already 409 "VELK-CHAT-ALREADY-MEMBER"
//   POST   /api/v1/chat/rooms/:room/join-requests {note} rooms taking requests; 204
//   DELETE /api/v1/chat/rooms/:room/join-requests   the caller's request; 204, none 404
// Realtime: a change of messages sends chat.room_updated {room_id, change: "messages_changed"}
// to the room's members (saving and hiding: to the caller only); a change of the caller's own
// view of a room sends chat.room_updated with change "prefs", "deleted" or "left" to the caller;
// clearing the history moves the caller's read mark to the end (chat.read_updated, as a read does).
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

#include <algorithm>

#include <functional>

namespace tarn::devserver {

bool hiddenFrom(const ChatData& data, const QString& messageId, const QString& user) {
  return data.hiddenFor.value(messageId).contains(user);
}

bool listedFor(const ChatData& data, const RoomData& room, const QString& user) {
  return isRoomMember(room, user) &&
         !data.goneFor.value(user).contains(room.room.value(QStringLiteral("id")).toString());
}

namespace {

QJsonArray reactionItems(const ChatData& data, const QString& messageId, const QString& user) {
  QJsonArray items;
  const QMap<QString, QStringList> byEmoji = data.reactions.value(messageId);
  for (auto it = byEmoji.constBegin(); it != byEmoji.constEnd(); ++it) {
    if (it->isEmpty()) continue;
    items.append(QJsonObject{{QStringLiteral("emoji"), it.key()},
                             {QStringLiteral("count"), qint64(it->size())},
                             {QStringLiteral("mine"), it->contains(user)}});
  }
  return items;
}

}  // namespace

// A poll as `user` sees it: the counts of every vote, the voters' ids unless it is anonymous.
QJsonObject pollFor(const ChatData& data, const QJsonObject& poll, const QString& user) {
  const QMap<QString, QList<qint64>> votes = data.pollVotes.value(poll.value(QStringLiteral("id")).toString());
  const bool anonymous = poll.value(QStringLiteral("anonymous")).toBool();
  QJsonArray options;
  for (const QJsonValue& v : poll.value(QStringLiteral("options")).toArray()) {
    QJsonObject o = v.toObject();
    const qint64 index = o.value(QStringLiteral("index")).toInteger();
    QJsonArray voters;
    qint64 count = 0;
    for (auto it = votes.constBegin(); it != votes.constEnd(); ++it) {
      if (!it->contains(index)) continue;
      ++count;
      if (!anonymous) voters.append(it.key());
    }
    o.insert(QStringLiteral("votes"), count);
    o.insert(QStringLiteral("voters"), voters);
    options.append(o);
  }
  QJsonArray mine;
  for (qint64 i : votes.value(user)) mine.append(i);
  QJsonObject out = poll;
  out.insert(QStringLiteral("options"), options);
  out.insert(QStringLiteral("my_votes"), mine);
  out.insert(QStringLiteral("voters"), qint64(votes.size()));
  return out;
}

QJsonObject threadFor(const ChatData& data, const QJsonObject& root, const QString& user) {
  const QString id = root.value(QStringLiteral("id")).toString();
  const qint64 read = data.threadRead.value(id).value(user);
  // New to the user: the replies of others after the user's read mark (one's own never are).
  qint64 unread = 0;
  const QString roomId = root.value(QStringLiteral("room_id")).toString();
  for (const RoomData& room : data.rooms) {
    if (room.room.value(QStringLiteral("id")).toString() != roomId) continue;
    for (const QJsonObject& m : room.messages)
      if (m.value(QStringLiteral("parent_id")).toString() == id &&
          m.value(QStringLiteral("sender_user_id")).toString() != user &&
          m.value(QStringLiteral("seq")).toInteger() > read)
        ++unread;
  }
  return QJsonObject{{QStringLiteral("following"), data.followers.value(id).contains(user)},
                     {QStringLiteral("last_read_seq"), read},
                     {QStringLiteral("unread"), unread},
                     {QStringLiteral("version"), root.value(QStringLiteral("version"))}};
}

void noteReply(ChatData& data, RoomData& room, const QString& rootId, const QString& sender) {
  for (QJsonObject& m : room.messages) {
    if (m.value(QStringLiteral("id")).toString() != rootId) continue;
    m.insert(QStringLiteral("reply_count"), m.value(QStringLiteral("reply_count")).toInteger() + 1);
    m.insert(QStringLiteral("version"), m.value(QStringLiteral("version")).toInteger() + 1);
  }
  data.followers[rootId].insert(sender);
}

QJsonObject messageFor(const ChatData& data, const QJsonObject& message, const QString& user) {
  const QString id = message.value(QStringLiteral("id")).toString();
  QJsonObject out = message;
  if (message.value(QStringLiteral("reply_count")).toInteger() > 0 || data.followers.contains(id))
    out.insert(QStringLiteral("thread"), threadFor(data, message, user));
  out.insert(QStringLiteral("reactions"), reactionItems(data, id, user));
  if (data.starredBy.value(id).contains(user)) out.insert(QStringLiteral("starred"), true);
  if (message.value(QStringLiteral("poll")).isObject())
    out.insert(QStringLiteral("poll"), pollFor(data, message.value(QStringLiteral("poll")).toObject(), user));
  return out;
}

namespace {

QString isoNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }
QString idOf(const RoomData& room) { return room.room.value(QStringLiteral("id")).toString(); }

Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}
Reply badRequest(const QString& why) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), why); }
Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
Reply notAdmin() { return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-ADMIN"), QStringLiteral("Admins only")); }
Reply preconditionRequired() { return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED")); }

QStringList memberIds(const RoomData& room) {
  QStringList out;
  for (const QJsonValue& m : room.members) out.append(m.toObject().value(QStringLiteral("user_id")).toString());
  return out;
}

bool isAdmin(const RoomData& room, const QString& user) {
  const std::optional<QJsonObject> member = memberOf(room, user);
  const QString role = member ? member->value(QStringLiteral("role")).toString() : QString();
  return role == u"owner" || role == u"admin";
}

QJsonObject* messageIn(RoomData& room, const QString& id) {
  for (QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")).toString() == id) return &m;
  return nullptr;
}

void messagesChanged(DevServer& s, const RoomData& room) {
  s.publishEvent(QStringLiteral("chat.room_updated"),
                 QJsonObject{{QStringLiteral("room_id"), idOf(room)},
                             {QStringLiteral("change"), QStringLiteral("messages_changed")}},
                 memberIds(room));
}

void ownViewChanged(DevServer& s, const RoomData& room, const QString& user, const QString& change) {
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

Reply reaction(Call& c, QJsonObject& m, bool add) {
  const QString emoji =
      add ? c.request.json().value(QStringLiteral("emoji")).toString() : c.request.queryValue(QStringLiteral("emoji"));
  if (emoji.isEmpty() || emoji.size() > 32) return badRequest(QStringLiteral("bad emoji"));
  const QString id = m.value(QStringLiteral("id")).toString();
  QStringList& users = c.data.reactions[id][emoji];
  const bool had = users.contains(c.user);
  if (add && !had) users.append(c.user);
  if (!add && had) users.removeAll(c.user);
  if (users.isEmpty()) c.data.reactions[id].remove(emoji);
  if (add != had) messagesChanged(c.server, c.room);
  return Reply::json(QJsonObject{{QStringLiteral("items"), reactionItems(c.data, id, c.user)}});
}

Reply reactors(Call& c, QJsonObject& m) {
  const QString emoji = c.request.queryValue(QStringLiteral("emoji"));
  bool ok = true;
  const QString limitText = c.request.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
  const QString cursorText = c.request.queryValue(QStringLiteral("cursor"));
  bool cursorOk = true;
  const int from = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
  if (!ok || !cursorOk || limit < 1 || limit > 200 || from < 0)
    return badRequest(QStringLiteral("bad limit or cursor"));
  const QStringList users = c.data.reactions.value(m.value(QStringLiteral("id")).toString()).value(emoji);
  QJsonArray items;
  for (qsizetype i = from; i < users.size() && i < from + limit; ++i) {
    const std::optional<QJsonObject> member = memberOf(c.room, users.at(i));
    items.append(QJsonObject{{QStringLiteral("user_id"), users.at(i)},
                             {QStringLiteral("display_name"),
                              member ? member->value(QStringLiteral("display_name")).toString() : users.at(i)}});
  }
  const QJsonValue next = from + limit < users.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
  return Reply::json(QJsonObject{
      {QStringLiteral("emoji"), emoji}, {QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
}

qint64 versionOf(const QJsonObject& o) { return o.value(QStringLiteral("version")).toInteger(); }

Reply star(Call& c, QJsonObject& m, bool on) {
  if (const auto stale = staleWrite(c.request, versionOf(m))) return *stale;
  QSet<QString>& users = c.data.starredBy[m.value(QStringLiteral("id")).toString()];
  if (on)
    users.insert(c.user);
  else
    users.remove(c.user);
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("messages_changed"));
  return Reply::json(QJsonObject{{QStringLiteral("starred"), on}, {QStringLiteral("version"), ++c.data.starVersion}});
}

Reply hide(Call& c, QJsonObject& m) {
  c.data.hiddenFor[m.value(QStringLiteral("id")).toString()].insert(c.user);
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("messages_changed"));
  return noContent();
}

QJsonObject pinList(const RoomData& room) {
  QJsonArray items;
  for (const QJsonObject& p : room.pins) items.append(p);
  return QJsonObject{{QStringLiteral("items"), items}};
}

bool maySetPins(const RoomData& room, const QString& user) {
  return room.room.value(QStringLiteral("kind")).toString() == u"direct" || isAdmin(room, user);
}

Reply pin(Call& c, bool on) {
  if (!maySetPins(c.room, c.user)) return notAdmin();
  const QString id = c.request.params.value(QStringLiteral("message"));
  QJsonObject* m = messageIn(c.room, id);
  if (!m || m->contains(QStringLiteral("deleted_at")))
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
  const qsizetype before = c.room.pins.size();
  c.room.pins.removeIf([&](const QJsonObject& p) { return p.value(QStringLiteral("message_id")).toString() == id; });
  if (on)
    c.room.pins.prepend(QJsonObject{{QStringLiteral("message_id"), id},
                                    {QStringLiteral("pinned_at"), isoNow()},
                                    {QStringLiteral("pinned_by"), c.user}});
  if (on || c.room.pins.size() != before) {
    c.room.room.insert(QStringLiteral("pinned_message_id"),
                       c.room.pins.isEmpty() ? QJsonValue() : c.room.pins.first().value(QStringLiteral("message_id")));
    c.room.room.insert(QStringLiteral("version"), c.room.room.value(QStringLiteral("version")).toInteger() + 1);
    messagesChanged(c.server, c.room);
  }
  return Reply::json(pinList(c.room));
}

Reply legacyPin(Call& c, bool on) {
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  if (!maySetPins(c.room, c.user)) return notAdmin();
  QJsonValue target;
  if (on) {
    const QString id = c.request.json().value(QStringLiteral("message_id")).toString();
    if (!messageIn(c.room, id))
      return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
    target = id;
  }
  QJsonObject& room = c.room.room;
  room.insert(QStringLiteral("pinned_message_id"), target);
  room.insert(QStringLiteral("version"), room.value(QStringLiteral("version")).toInteger() + 1);
  messagesChanged(c.server, c.room);
  return Reply::json(QJsonObject{{QStringLiteral("room_id"), idOf(c.room)},
                                 {QStringLiteral("name"), room.value(QStringLiteral("name"))},
                                 {QStringLiteral("room_type"), room.value(QStringLiteral("room_type"))},
                                 {QStringLiteral("member_count"), room.value(QStringLiteral("member_count"))},
                                 {QStringLiteral("created_by"), room.value(QStringLiteral("created_by"))},
                                 {QStringLiteral("pinned_message_id"), target},
                                 {QStringLiteral("version"), room.value(QStringLiteral("version"))}});
}

Reply receipts(Call& c) {
  bool ok = false;
  const qint64 seq = c.request.queryValue(QStringLiteral("seq")).toLongLong(&ok);
  if (!ok || seq < 0) return badRequest(QStringLiteral("bad seq"));
  QJsonArray items;
  for (const QJsonValue& v : c.room.members) {
    const QJsonObject m = v.toObject();
    const qint64 lastRead = m.value(QStringLiteral("last_read_seq")).toInteger();
    const bool read = lastRead >= seq;
    items.append(QJsonObject{{QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                             {QStringLiteral("display_name"), m.value(QStringLiteral("display_name"))},
                             {QStringLiteral("last_read_seq"), lastRead},
                             {QStringLiteral("read"), read},
                             {QStringLiteral("read_at"), read ? m.value(QStringLiteral("read_at")) : QJsonValue()},
                             {QStringLiteral("delivered"), read},
                             {QStringLiteral("delivered_at"), QJsonValue()},
                             {QStringLiteral("delivered_seq"), QJsonValue()},
                             {QStringLiteral("hidden"), m.value(QStringLiteral("receipts_hidden")).toBool()}});
  }
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

// A body key that is null or absent leaves the field as it is; any other kind is refused.
std::optional<std::optional<bool>> flag(const QJsonObject& body, const char* key) {
  const QJsonValue v = body.value(QLatin1String(key));
  if (v.isNull() || v.isUndefined()) return std::optional<bool>();
  if (!v.isBool()) return std::nullopt;
  return std::optional<bool>(v.toBool());
}

Reply prefs(Call& c) {
  const QJsonObject body = c.request.json();
  const auto pinned = flag(body, "pinned");
  const auto archived = flag(body, "archived");
  if (!pinned || !archived) return badRequest(QStringLiteral("bad flags"));
  QJsonObject& room = c.room.own[c.user];
  if (*pinned) room.insert(QStringLiteral("my_pinned_at"), **pinned ? QJsonValue(isoNow()) : QJsonValue());
  if (*archived) room.insert(QStringLiteral("my_archived_at"), **archived ? QJsonValue(isoNow()) : QJsonValue());
  if (*pinned || *archived) ownViewChanged(c.server, c.room, c.user, QStringLiteral("prefs"));
  return Reply::json(roomFor(c.room, c.user));
}

Reply mute(Call& c) {
  const QJsonObject body = c.request.json();
  const QJsonValue muted = body.value(QStringLiteral("muted"));
  const auto mentions = flag(body, "mentions_notify");
  if (!muted.isBool() || !mentions) return badRequest(QStringLiteral("bad mute"));
  QJsonValue until = body.value(QStringLiteral("until"));
  if (!until.isNull() && !until.isUndefined() && !QDateTime::fromString(until.toString(), Qt::ISODateWithMs).isValid())
    return badRequest(QStringLiteral("bad until"));
  // A duration ends the mute that long from now; "always" and a bare mute never end.
  const QString duration = body.value(QStringLiteral("duration")).toString();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  if (duration == u"8h") until = now.addSecs(8 * 3600).toString(Qt::ISODateWithMs);
  if (duration == u"1w") until = now.addDays(7).toString(Qt::ISODateWithMs);
  QJsonObject& room = c.room.own[c.user];
  room.insert(QStringLiteral("my_muted"), muted.toBool());
  room.insert(QStringLiteral("my_muted_until"), muted.toBool() && until.isString() ? until : QJsonValue());
  if (*mentions) room.insert(QStringLiteral("my_mentions_notify"), **mentions);
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("prefs"));
  return Reply::json(roomFor(c.room, c.user));
}

Reply clear(Call& c) {
  const QJsonValue deleteChat = c.request.json().value(QStringLiteral("delete_chat"));
  if (!deleteChat.isBool()) return badRequest(QStringLiteral("bad delete_chat"));
  const qint64 last = c.room.room.value(QStringLiteral("last_seq")).toInteger();
  QJsonObject& own = c.room.own[c.user];
  own.insert(QStringLiteral("my_cleared_seq"), last);
  own.insert(QStringLiteral("my_mention_unread"), 0);
  markReadAndAnnounce(c.server, c.room, c.user, last);
  if (deleteChat.toBool()) {
    c.data.goneFor[c.user].insert(idOf(c.room));
    ownViewChanged(c.server, c.room, c.user, QStringLiteral("deleted"));
  } else {
    ownViewChanged(c.server, c.room, c.user, QStringLiteral("prefs"));
  }
  return Reply::json(QJsonObject{{QStringLiteral("cleared_seq"), last}});
}

Reply removeMember(Call& c) {
  const QString target = c.request.params.value(QStringLiteral("user"));
  if (target.isEmpty()) return badRequest(QStringLiteral("no user"));
  if (target != c.user && !isAdmin(c.room, c.user)) return notAdmin();
  if (!isRoomMember(c.room, target))
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MEMBER-NOT-FOUND"), QStringLiteral("Not a member"));
  QJsonArray kept;
  for (const QJsonValue& m : c.room.members)
    if (m.toObject().value(QStringLiteral("user_id")).toString() != target) kept.append(m);
  const QStringList before = memberIds(c.room);
  c.room.members = kept;
  c.room.room.insert(QStringLiteral("member_count"), kept.size());
  ownViewChanged(c.server, c.room, target, QStringLiteral("left"));
  QStringList others = before;
  others.removeAll(target);
  if (!others.isEmpty())
    c.server.publishEvent(
        QStringLiteral("chat.room_updated"),
        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)}, {QStringLiteral("change"), QStringLiteral("members")}},
        others);
  return noContent();
}

// --- polls, tasks, reminders ---------------------------------------------------------------

Reply pollProblem(int status, const char* code, const char* why) {
  return Reply::problem(status, QLatin1String(code), QLatin1String(why));
}

Reply createPoll(Call& c) {
  const QJsonObject body = c.request.json();
  const QString clientId = body.value(QStringLiteral("client_id")).toString();
  if (const std::optional<QJsonObject> earlier = messageByClientId(c.room, clientId))
    return Reply::json(messageFor(c.data, *earlier, c.user));
  const QString question = body.value(QStringLiteral("question")).toString().trimmed();
  QJsonArray options;
  QSet<QString> seen;
  for (const QJsonValue& v : body.value(QStringLiteral("options")).toArray()) {
    const QString text = v.toString().trimmed();
    if (text.isEmpty() || text.size() > 100 || seen.contains(text))
      return pollProblem(422, "VELK-CHAT-POLL-INVALID", "bad option");
    seen.insert(text);
    options.append(QJsonObject{{QStringLiteral("index"), options.size()}, {QStringLiteral("text"), text}});
  }
  if (question.isEmpty() || options.size() < 2 || options.size() > 10)
    return pollProblem(422, "VELK-CHAT-POLL-INVALID", "a question and 2 to 10 options");
  const QJsonValue closesAt = body.value(QStringLiteral("closes_at"));
  QJsonObject m = newMessage(c.room, c.user, question);
  m.insert(QStringLiteral("poll"),
           QJsonObject{{QStringLiteral("id"), QStringLiteral("poll-%1").arg(c.data.nextId++)},
                       {QStringLiteral("question"), question},
                       {QStringLiteral("options"), options},
                       {QStringLiteral("multiple"), body.value(QStringLiteral("multiple")).toBool()},
                       {QStringLiteral("anonymous"), body.value(QStringLiteral("anonymous")).toBool()},
                       {QStringLiteral("closed"), false},
                       {QStringLiteral("closes_at"), closesAt.isString() ? closesAt : QJsonValue()},
                       {QStringLiteral("created_by"), c.user},
                       {QStringLiteral("my_votes"), QJsonArray()},
                       {QStringLiteral("my_votes_version"), 0},
                       {QStringLiteral("voters"), 0}});
  fileMessage(c.room, m, clientId, QStringLiteral("poll"));
  c.server.publishEvent(QStringLiteral("chat.message_created"),
                        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)},
                                    {QStringLiteral("sender_user_id"), c.user},
                                    {QStringLiteral("seq"), m.value(QStringLiteral("seq"))}},
                        memberIds(c.room));
  return Reply::json(messageFor(c.data, m, c.user), 201);
}

QJsonObject* pollMessage(RoomData& room, const QString& pollId) {
  for (QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("poll")).toObject().value(QStringLiteral("id")).toString() == pollId) return &m;
  return nullptr;
}

Reply votePoll(Call& c) {
  if (c.request.header("if-match").isEmpty()) return preconditionRequired();
  const QString pollId = c.request.params.value(QStringLiteral("poll"));
  QJsonObject* m = pollMessage(c.room, pollId);
  if (!m) return pollProblem(404, "VELK-CHAT-POLL-NOT-FOUND", "No such poll");
  if (const auto stale = staleWrite(c.request, versionOf(*m))) return *stale;
  QJsonObject poll = m->value(QStringLiteral("poll")).toObject();
  if (poll.value(QStringLiteral("closed")).toBool()) return pollProblem(409, "VELK-CHAT-POLL-CLOSED", "closed");
  const qint64 count = poll.value(QStringLiteral("options")).toArray().size();
  QList<qint64> chosen;
  for (const QJsonValue& v : c.request.json().value(QStringLiteral("options")).toArray()) {
    const qint64 i = v.toInteger(-1);
    if (!v.isDouble() || i < 0 || i >= count || chosen.contains(i))
      return pollProblem(422, "VELK-CHAT-POLL-INVALID", "bad option index");
    chosen.append(i);
  }
  if (chosen.size() > 1 && !poll.value(QStringLiteral("multiple")).toBool())
    return pollProblem(422, "VELK-CHAT-POLL-INVALID", "one option only");
  std::sort(chosen.begin(), chosen.end());
  QMap<QString, QList<qint64>>& votes = c.data.pollVotes[pollId];
  if (chosen.isEmpty())
    votes.remove(c.user);
  else
    votes.insert(c.user, chosen);
  poll.insert(QStringLiteral("my_votes_version"), poll.value(QStringLiteral("my_votes_version")).toInteger() + 1);
  m->insert(QStringLiteral("poll"), poll);
  messagesChanged(c.server, c.room);
  return Reply::json(pollFor(c.data, poll, c.user));
}

Reply closePoll(Call& c) {
  QJsonObject* m = pollMessage(c.room, c.request.params.value(QStringLiteral("poll")));
  if (!m) return pollProblem(404, "VELK-CHAT-POLL-NOT-FOUND", "No such poll");
  QJsonObject poll = m->value(QStringLiteral("poll")).toObject();
  if (poll.value(QStringLiteral("created_by")).toString() != c.user && !isAdmin(c.room, c.user)) return notAdmin();
  poll.insert(QStringLiteral("closed"), true);
  m->insert(QStringLiteral("poll"), poll);
  m->insert(QStringLiteral("version"), m->value(QStringLiteral("version")).toInteger() + 1);
  messagesChanged(c.server, c.room);
  return Reply::json(pollFor(c.data, poll, c.user));
}

// The task systems the server knows: state "chat.task_providers" (a comma-separated list),
// "jira" and "crm" by default.
Reply createTask(Call& c, QJsonObject& m) {
  const QJsonObject body = c.request.json();
  const QString provider = body.value(QStringLiteral("provider")).toString();
  const QStringList known =
      c.server.state().value(QStringLiteral("chat.task_providers"), QStringLiteral("jira,crm")).toString().split(u',');
  if (!known.contains(provider)) return pollProblem(422, "VELK-CHAT-TASK-UNAVAILABLE", "no such task system");
  const QJsonValue title = body.value(QStringLiteral("title"));
  const QString id = QStringLiteral("task-%1").arg(c.data.nextId++);
  const QJsonObject task{
      {QStringLiteral("id"), id},
      {QStringLiteral("provider"), provider},
      {QStringLiteral("title"), title.isString() ? title.toString() : QStringLiteral("Task from chat")},
      {QStringLiteral("external_ref"), provider.toUpper() + QStringLiteral("-%1").arg(c.data.nextId)},
      {QStringLiteral("created_at"), isoNow()},
      {QStringLiteral("created_by"), c.user},
      {QStringLiteral("url"), QJsonValue()}};
  QJsonArray tasks = m.value(QStringLiteral("tasks")).toArray();
  tasks.append(task);
  m.insert(QStringLiteral("tasks"), tasks);
  m.insert(QStringLiteral("version"), m.value(QStringLiteral("version")).toInteger() + 1);
  messagesChanged(c.server, c.room);
  return Reply::json(task, 201);
}

Reply remind(Call& c, QJsonObject& m) {
  const QJsonObject body = c.request.json();
  const QJsonValue at = body.value(QStringLiteral("at"));
  const QJsonValue minutes = body.value(QStringLiteral("in_minutes"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QDateTime due;
  if (at.isString() && (minutes.isNull() || minutes.isUndefined()))
    due = QDateTime::fromString(at.toString(), Qt::ISODateWithMs);
  else if (minutes.isDouble() && (at.isNull() || at.isUndefined()) && minutes.toInteger() > 0)
    due = now.addSecs(minutes.toInteger() * 60);
  if (!due.isValid() || due <= now) return pollProblem(422, "VELK-CHAT-REMINDER-INVALID", "bad time");
  const QJsonObject reminder{{QStringLiteral("id"), QStringLiteral("rem-%1").arg(c.data.nextId++)},
                             {QStringLiteral("message_id"), m.value(QStringLiteral("id"))},
                             {QStringLiteral("room_id"), idOf(c.room)},
                             {QStringLiteral("remind_at"), due.toUTC().toString(Qt::ISODateWithMs)},
                             {QStringLiteral("fired_at"), QJsonValue()},
                             {QStringLiteral("version"), 1},
                             {QStringLiteral("user_id"), c.user}};
  c.data.reminders.append(reminder);
  return Reply::json(reminder, 201);
}

// --- threads ---------------------------------------------------------------------------------

Reply thread(Call& c, QJsonObject& root) {
  const QString id = root.value(QStringLiteral("id")).toString();
  QJsonArray items{messageFor(c.data, root, c.user)};
  for (const QJsonObject& m : c.room.messages)
    if (m.value(QStringLiteral("parent_id")).toString() == id &&
        !hiddenFrom(c.data, m.value(QStringLiteral("id")).toString(), c.user))
      items.append(messageFor(c.data, m, c.user));
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

QJsonObject* rootOf(Call& c) { return messageIn(c.room, c.request.params.value(QStringLiteral("root"))); }

Reply threadRead(Call& c) {
  QJsonObject* root = rootOf(c);
  if (!root)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such thread"));
  const QString id = root->value(QStringLiteral("id")).toString();
  qint64 last = 0;
  for (const QJsonObject& m : c.room.messages)
    if (m.value(QStringLiteral("parent_id")).toString() == id)
      last = std::max(last, m.value(QStringLiteral("seq")).toInteger());
  c.data.threadRead[id].insert(c.user, last);
  return Reply::json(threadFor(c.data, *root, c.user));
}

Reply follow(Call& c, bool on) {
  if (c.request.header("if-match").isEmpty()) return preconditionRequired();
  QJsonObject* root = rootOf(c);
  if (!root)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such thread"));
  if (const auto stale = staleWrite(c.request, versionOf(*root))) return *stale;
  QSet<QString>& users = c.data.followers[root->value(QStringLiteral("id")).toString()];
  if (on)
    users.insert(c.user);
  else
    users.remove(c.user);
  return Reply::json(threadFor(c.data, *root, c.user));
}

// --- room administration ---------------------------------------------------------------------

QJsonObject detailOf(const RoomData& room, const QString& user) {
  return QJsonObject{{QStringLiteral("room"), roomFor(room, user)}, {QStringLiteral("members"), room.members}};
}

QJsonObject summaryOf(const RoomData& room) {
  const QJsonObject& o = room.room;
  return QJsonObject{{QStringLiteral("room_id"), idOf(room)},
                     {QStringLiteral("name"), o.value(QStringLiteral("name"))},
                     {QStringLiteral("room_type"), o.value(QStringLiteral("room_type"))},
                     {QStringLiteral("member_count"), room.members.size()},
                     {QStringLiteral("created_by"), o.value(QStringLiteral("created_by"))},
                     {QStringLiteral("pinned_message_id"), o.value(QStringLiteral("pinned_message_id"))},
                     {QStringLiteral("version"), o.value(QStringLiteral("version"))}};
}

// The room's settings changed: a new version, and every member hears of it.
void roomChanged(Call& c, const QString& change, const QStringList& alsoTell = {}) {
  QJsonObject& o = c.room.room;
  o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInteger() + 1);
  o.insert(QStringLiteral("member_count"), c.room.members.size());
  QStringList users = memberIds(c.room);
  for (const QString& u : alsoTell)
    if (!users.contains(u)) users.append(u);
  c.server.publishEvent(QStringLiteral("chat.room_updated"),
                        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)}, {QStringLiteral("change"), change}},
                        users);
}

// Runs `f` for an owner or admin of the room only.
Action adminOnly(Action f) {
  return [f](Call& c) { return isAdmin(c.room, c.user) ? f(c) : notAdmin(); };
}

// A member's name as the directory has it (first and last name), else the id.
QString directoryName(const DevServer& s, const QString& user) {
  if (user == u"u-demo") return QStringLiteral("Demo User");
  const QJsonArray people =
      s.fixtureData().value(QStringLiteral("directory")).toObject().value(QStringLiteral("people")).toArray();
  for (const QJsonValue& v : people) {
    const QJsonObject p = v.toObject();
    if (p.value(QStringLiteral("user_id")).toString() != user) continue;
    const QString name =
        (p.value(QStringLiteral("first_name")).toString() + u' ' + p.value(QStringLiteral("last_name")).toString())
            .trimmed();
    if (!name.isEmpty()) return name;
  }
  return user;
}

QJsonObject newMember(const DevServer& s, const QString& user, const QString& role) {
  return QJsonObject{{QStringLiteral("user_id"), user},
                     {QStringLiteral("display_name"), directoryName(s, user)},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("joined_at"), isoNow()},
                     {QStringLiteral("last_read_seq"), 0}};
}

Reply addMembers(Call& c) {
  const QJsonValue ids = c.request.json().value(QStringLiteral("user_ids"));
  if (!ids.isArray() || ids.toArray().isEmpty()) return badRequest(QStringLiteral("no user_ids"));
  QStringList added;
  for (const QJsonValue& v : ids.toArray()) {
    const QString user = v.toString();
    if (user.isEmpty()) return badRequest(QStringLiteral("bad user id"));
    if (!isRoomMember(c.room, user)) {
      putMember(c.room, newMember(c.server, user, QStringLiteral("member")));
      added.append(user);
    }
  }
  roomChanged(c, QStringLiteral("members"));
  return Reply::json(detailOf(c.room, c.user));
}

Reply patchRoom(Call& c) {
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  const QJsonObject body = c.request.json();
  QJsonObject& o = c.room.room;
  for (const char* key : {"category", "description", "name", "visibility"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined()) continue;
    if (!v.isString()) return badRequest(QStringLiteral("bad ") + QLatin1String(key));
    if (QLatin1String(key) == QLatin1String("name") && v.toString().trimmed().isEmpty())
      return badRequest(QStringLiteral("empty name"));
    if (QLatin1String(key) == QLatin1String("visibility") && v.toString() != u"public" && v.toString() != u"private")
      return badRequest(QStringLiteral("bad visibility"));
    o.insert(QLatin1String(key), v);
  }
  const auto joinRequests = flag(body, "join_requests");
  if (!joinRequests) return badRequest(QStringLiteral("bad join_requests"));
  if (*joinRequests) o.insert(QStringLiteral("join_requests"), **joinRequests);
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(detailOf(c.room, c.user));
}

Reply archive(Call& c, bool on) {
  c.room.room.insert(QStringLiteral("archived_at"), on ? QJsonValue(isoNow()) : QJsonValue());
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(detailOf(c.room, c.user));
}

Reply transferOwner(Call& c) {
  const QString target = c.request.json().value(QStringLiteral("user_id")).toString();
  std::optional<QJsonObject> next = memberOf(c.room, target);
  if (!next) return Reply::problem(404, QStringLiteral("VELK-CHAT-MEMBER-NOT-FOUND"), QStringLiteral("Not a member"));
  for (qsizetype i = 0; i < c.room.members.size(); ++i) {
    QJsonObject m = c.room.members.at(i).toObject();
    if (m.value(QStringLiteral("role")).toString() == u"owner") {
      m.insert(QStringLiteral("role"), QStringLiteral("admin"));
      c.room.members[i] = m;
    }
  }
  next->insert(QStringLiteral("role"), QStringLiteral("owner"));
  putMember(c.room, *next);
  roomChanged(c, QStringLiteral("members"));
  return Reply::json(detailOf(c.room, c.user));
}

Reply decideJoinRequest(Call& c) {
  const QString user = c.request.params.value(QStringLiteral("user"));
  const QJsonValue approve = c.request.json().value(QStringLiteral("approve"));
  if (!approve.isBool()) return badRequest(QStringLiteral("bad approve"));
  if (c.data.joinRequests[idOf(c.room)].remove(user) == 0)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-REQUEST-NOT-FOUND"), QStringLiteral("No request"));
  if (approve.toBool()) {
    putMember(c.room, newMember(c.server, user, QStringLiteral("member")));
    roomChanged(c, QStringLiteral("members"), {user});
  }
  return noContent();
}

Reply memberRole(Call& c) {
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  const QString role = c.request.json().value(QStringLiteral("role")).toString();
  if (role != u"admin" && role != u"member") return badRequest(QStringLiteral("bad role"));
  std::optional<QJsonObject> member = memberOf(c.room, c.request.params.value(QStringLiteral("user")));
  if (!member) return Reply::problem(404, QStringLiteral("VELK-CHAT-MEMBER-NOT-FOUND"), QStringLiteral("Not a member"));
  if (member->value(QStringLiteral("role")).toString() == u"owner")
    return Reply::problem(409, QStringLiteral("VELK-CHAT-OWNER-ROLE"), QStringLiteral("Transfer ownership first"));
  member->insert(QStringLiteral("role"), role);
  putMember(c.room, *member);
  roomChanged(c, QStringLiteral("members"));
  return Reply::json(summaryOf(c.room));
}

Reply roomType(Call& c) {
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  const QString type = c.request.json().value(QStringLiteral("room_type")).toString();
  if (type != u"discussion" && type != u"announcement") return badRequest(QStringLiteral("bad room_type"));
  c.room.room.insert(QStringLiteral("room_type"), type);
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(summaryOf(c.room));
}

Reply mentionPolicy(Call& c) {
  const QByteArray tag = "\"v" + QByteArray::number(c.room.room.value(QStringLiteral("version")).toInteger()) + '"';
  const QByteArray ifMatch = c.request.header("if-match");
  if (ifMatch.isEmpty()) return preconditionRequired();
  if (ifMatch != tag)
    return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
  const QJsonValue policy = c.request.json().value(QStringLiteral("policy"));
  if (!policy.isNull() && policy.toString() != u"everyone" && policy.toString() != u"admins")
    return badRequest(QStringLiteral("bad policy"));
  c.room.room.insert(QStringLiteral("mention_policy"), policy);
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(QJsonObject{{QStringLiteral("policy"), policy}});
}

Reply putAvatar(Call& c) {
  if (c.request.body.isEmpty() || c.request.body.size() > 5 * 1024 * 1024)
    return Reply::problem(422, QStringLiteral("VELK-CHAT-MEDIA-INVALID"), QStringLiteral("bad image"));
  c.data.avatars.insert(idOf(c.room), c.request.body);
  c.room.room.insert(QStringLiteral("has_avatar"), true);
  roomChanged(c, QStringLiteral("settings"));
  return noContent();
}

Reply deleteAvatar(Call& c) {
  c.data.avatars.remove(idOf(c.room));
  c.room.room.insert(QStringLiteral("has_avatar"), false);
  roomChanged(c, QStringLiteral("settings"));
  return noContent();
}

Reply getAvatar(Call& c) {
  const auto it = c.data.avatars.constFind(idOf(c.room));
  if (it == c.data.avatars.constEnd())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-AVATAR-NOT-FOUND"), QStringLiteral("No avatar"));
  Reply reply;
  reply.headers.emplaceBack(QByteArray("Content-Type"), "application/octet-stream");
  reply.body = *it;
  return reply;
}

// --- room creation -----------------------------------------------------------------------------

QJsonObject roomRecord(const QString& id, const QString& kind, const QString& name, const QString& user) {
  const QString now = isoNow();
  return QJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("kind"), kind},
      {QStringLiteral("name"), name},
      {QStringLiteral("room_type"), kind == u"direct" ? QStringLiteral("direct") : QStringLiteral("discussion")},
      {QStringLiteral("activity_at"), now},
      {QStringLiteral("created_at"), now},
      {QStringLiteral("created_by"), user},
      {QStringLiteral("can_manage"), kind != u"direct"},
      {QStringLiteral("can_post"), true},
      {QStringLiteral("legal_hold"), false},
      {QStringLiteral("member_count"), 0},
      {QStringLiteral("last_seq"), 0},
      {QStringLiteral("my_last_read_seq"), 0},
      {QStringLiteral("unread"), 0},
      {QStringLiteral("my_muted"), false},
      {QStringLiteral("my_role"), kind == u"direct" ? QStringLiteral("member") : QStringLiteral("owner")},
      {QStringLiteral("version"), 1}};
}

Reply createRoom(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QJsonObject body = r.json();
  if (const auto wrong = wrongFields(body, {{"kind", QJsonValue::String, true},
                                            {"user_id", QJsonValue::String},
                                            {"name", QJsonValue::String},
                                            {"description", QJsonValue::String},
                                            {"visibility", QJsonValue::String},
                                            {"category", QJsonValue::String},
                                            {"room_type", QJsonValue::String},
                                            {"join_requests", QJsonValue::Bool},
                                            {"member_ids", QJsonValue::Array}}))
    return *wrong;
  const QString kind = body.value(QStringLiteral("kind")).toString();
  if (kind == u"direct") {
    const QString peer = body.value(QStringLiteral("user_id")).toString();
    if (peer.isEmpty() || peer == user) return badRequest(QStringLiteral("bad user_id"));
    for (RoomData& room : data.rooms) {
      if (room.room.value(QStringLiteral("kind")).toString() == u"direct" && isRoomMember(room, user) &&
          isRoomMember(room, peer)) {
        data.goneFor[user].remove(idOf(room));
        return Reply::json(detailOf(room, user));
      }
    }
    RoomData room;
    room.room = roomRecord(QStringLiteral("room-dm-%1").arg(data.nextId++), kind, peer, user);
    room.room.insert(QStringLiteral("peer_user_id"), peer);
    putMember(room, newMember(s, user, QStringLiteral("member")));
    putMember(room, newMember(s, peer, QStringLiteral("member")));
    room.room.insert(QStringLiteral("member_count"), room.members.size());
    data.rooms.append(room);
    s.publishEvent(
        QStringLiteral("chat.room_updated"),
        QJsonObject{{QStringLiteral("room_id"), idOf(room)}, {QStringLiteral("change"), QStringLiteral("created")}},
        memberIds(room));
    return Reply::json(detailOf(room, user), 201);
  }
  if (kind != u"group") return badRequest(QStringLiteral("bad kind"));
  // The same answer as the can-create question gives (chat_rooms_admin.cpp).
  if (!s.state().value(QStringLiteral("chat.can_create"), true).toBool())
    return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed to create rooms"));
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  if (name.isEmpty()) return badRequest(QStringLiteral("no name"));
  RoomData room;
  room.room = roomRecord(QStringLiteral("room-g-%1").arg(data.nextId++), kind, name, user);
  for (const char* key : {"description", "visibility", "category", "room_type", "join_requests"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (!v.isNull() && !v.isUndefined()) room.room.insert(QLatin1String(key), v);
  }
  putMember(room, newMember(s, user, QStringLiteral("owner")));
  for (const QJsonValue& v : body.value(QStringLiteral("member_ids")).toArray())
    if (!v.toString().isEmpty()) putMember(room, newMember(s, v.toString(), QStringLiteral("member")));
  room.room.insert(QStringLiteral("member_count"), room.members.size());
  data.rooms.append(room);
  s.publishEvent(
      QStringLiteral("chat.room_updated"),
      QJsonObject{{QStringLiteral("room_id"), idOf(room)}, {QStringLiteral("change"), QStringLiteral("created")}},
      memberIds(room));
  return Reply::json(detailOf(room, user), 201);
}

// --- forwarding --------------------------------------------------------------------------------

// The direct room of two users, made when there is none.
RoomData& directRoom(DevServer& s, ChatData& data, const QString& user, const QString& peer) {
  for (RoomData& room : data.rooms)
    if (room.room.value(QStringLiteral("kind")).toString() == u"direct" && isRoomMember(room, user) &&
        isRoomMember(room, peer))
      return room;
  QJsonObject body{{QStringLiteral("kind"), QStringLiteral("direct")}, {QStringLiteral("user_id"), peer}};
  Request r;
  r.body = QJsonDocument(body).toJson();
  (void)createRoom(s, r, user);
  return data.rooms.last();
}

Reply forward(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QJsonObject body = r.json();
  RoomData* from = data.find(body.value(QStringLiteral("room_id")).toString());
  if (!from) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  if (!isRoomMember(*from, user)) return forbidden();
  QList<QJsonObject> picked;
  for (const QJsonValue& v : body.value(QStringLiteral("message_ids")).toArray()) {
    const QJsonObject* m = messageIn(*from, v.toString());
    if (!m || m->contains(QStringLiteral("deleted_at")) || m->value(QStringLiteral("encrypted")).toBool())
      return Reply::problem(422, QStringLiteral("VELK-CHAT-FORWARD-INVALID"), QStringLiteral("not forwardable"));
    picked.append(*m);
  }
  // Rooms made below may move `from`: take the senders' names now.
  QHash<QString, QString> names;
  for (const QJsonValue& v : from->members)
    names.insert(v.toObject().value(QStringLiteral("user_id")).toString(),
                 v.toObject().value(QStringLiteral("display_name")).toString());
  from = nullptr;
  const QJsonArray toRooms = body.value(QStringLiteral("to_room_ids")).toArray();
  const QJsonArray toUsers = body.value(QStringLiteral("to_user_ids")).toArray();
  if (picked.isEmpty() || picked.size() > 20 || toRooms.size() + toUsers.size() < 1 ||
      toRooms.size() + toUsers.size() > 10)
    return Reply::problem(422, QStringLiteral("VELK-CHAT-FORWARD-INVALID"), QStringLiteral("bad forward"));
  QJsonArray items;
  auto copyInto = [&](RoomData& target) {
    QJsonArray made;
    for (const QJsonObject& m : picked) {
      QJsonObject copy = newMessage(target, user, m.value(QStringLiteral("body")).toString());
      copy.insert(QStringLiteral("forwarded"), true);
      const QString sender = m.value(QStringLiteral("sender_user_id")).toString();
      copy.insert(QStringLiteral("forwarded_from"),
                  QJsonObject{{QStringLiteral("name"), names.value(sender)}, {QStringLiteral("user_id"), sender}});
      fileMessage(target, copy, QString(), QStringLiteral("text"));
      s.publishEvent(QStringLiteral("chat.message_created"),
                     QJsonObject{{QStringLiteral("room_id"), idOf(target)},
                                 {QStringLiteral("sender_user_id"), user},
                                 {QStringLiteral("seq"), copy.value(QStringLiteral("seq"))}},
                     memberIds(target));
      made.append(messageFor(data, copy, user));
    }
    return made;
  };
  for (const QJsonValue& v : toRooms) {
    RoomData* target = data.find(v.toString());
    QJsonObject item{{QStringLiteral("room_id"), v.toString()}, {QStringLiteral("user_id"), QJsonValue()}};
    if (!target || !isRoomMember(*target, user) ||
        target->room.value(QStringLiteral("can_post")) == QJsonValue(false)) {
      item.insert(QStringLiteral("code"), QStringLiteral("VELK-FORBIDDEN"));
      item.insert(QStringLiteral("messages"), QJsonArray());
    } else {
      item.insert(QStringLiteral("code"), QJsonValue());
      item.insert(QStringLiteral("messages"), copyInto(*target));
    }
    items.append(item);
  }
  for (const QJsonValue& v : toUsers) {
    QJsonObject item{{QStringLiteral("room_id"), QJsonValue()}, {QStringLiteral("user_id"), v.toString()}};
    if (v.toString().isEmpty() || v.toString() == user) {
      item.insert(QStringLiteral("code"), QStringLiteral("VELK-BAD-REQUEST"));
      item.insert(QStringLiteral("messages"), QJsonArray());
    } else {
      RoomData& target = directRoom(s, data, user, v.toString());
      item.insert(QStringLiteral("room_id"), idOf(target));
      item.insert(QStringLiteral("code"), QJsonValue());
      item.insert(QStringLiteral("messages"), copyInto(target));
    }
    items.append(item);
  }
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

// --- scheduled messages ------------------------------------------------------------------------

Reply schedule(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QJsonObject body = r.json();
  RoomData* room = data.find(body.value(QStringLiteral("room_id")).toString());
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  if (!isRoomMember(*room, user)) return forbidden();
  const QString text = body.value(QStringLiteral("body")).toString();
  const QDateTime at = QDateTime::fromString(body.value(QStringLiteral("send_at")).toString(), Qt::ISODateWithMs);
  if (text.trimmed().isEmpty() || !at.isValid() || at <= QDateTime::currentDateTimeUtc())
    return Reply::problem(422, QStringLiteral("VELK-CHAT-SCHEDULE-INVALID"), QStringLiteral("bad text or time"));
  const QJsonObject item{{QStringLiteral("id"), QStringLiteral("sch-%1").arg(data.nextId++)},
                         {QStringLiteral("room_id"), idOf(*room)},
                         {QStringLiteral("body"), text},
                         {QStringLiteral("mention_ids"), body.value(QStringLiteral("mention_ids")).toArray()},
                         {QStringLiteral("parent_id"), body.value(QStringLiteral("parent_id"))},
                         {QStringLiteral("send_at"), at.toUTC().toString(Qt::ISODateWithMs)},
                         {QStringLiteral("status"), QStringLiteral("pending")},
                         {QStringLiteral("error_code"), QJsonValue()},
                         {QStringLiteral("sent_message_id"), QJsonValue()},
                         {QStringLiteral("version"), 1},
                         {QStringLiteral("user_id"), user}};
  data.scheduled.append(item);
  return Reply::json(item, 201);
}

// --- personal lists ----------------------------------------------------------------------------

Reply pageOf(const QList<QJsonObject>& all, const Request& r) {
  bool ok = true;
  bool cursorOk = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
  const QString cursorText = r.queryValue(QStringLiteral("cursor"));
  const int from = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
  if (!ok || !cursorOk || limit < 1 || limit > 100 || from < 0)
    return badRequest(QStringLiteral("bad limit or cursor"));
  QJsonArray items;
  for (qsizetype i = from; i < all.size() && i < from + limit; ++i) items.append(all.at(i));
  QJsonObject page{{QStringLiteral("items"), items}};
  if (from + limit < all.size()) page.insert(QStringLiteral("next_cursor"), QString::number(from + limit));
  return Reply::json(page);
}

Reply personalList(DevServer& s, const Request& r, const QString& user, const QString& list) {
  ChatData& data = chatStore(s);
  QList<QJsonObject> all;
  auto ref = [&](const RoomData& room, const QJsonObject& m, const QJsonValue& at) {
    return QJsonObject{{QStringLiteral("at"), at},
                       {QStringLiteral("message"), messageFor(data, m, user)},
                       {QStringLiteral("room_kind"), room.room.value(QStringLiteral("kind"))},
                       {QStringLiteral("room_name"), room.room.value(QStringLiteral("name"))}};
  };
  for (const RoomData& room : data.rooms) {
    if (!listedFor(data, room, user)) continue;
    for (const QJsonObject& m : room.messages) {
      const QString id = m.value(QStringLiteral("id")).toString();
      if (hiddenFrom(data, id, user) || m.contains(QStringLiteral("deleted_at"))) continue;
      if (list == u"starred" && data.starredBy.value(id).contains(user))
        all.append(ref(room, m, m.value(QStringLiteral("created_at"))));
      if (list == u"mentions" && m.value(QStringLiteral("mentions")).toArray().contains(user))
        all.append(ref(room, m, m.value(QStringLiteral("created_at"))));
      if (list == u"threads" && data.followers.value(id).contains(user))
        all.append(QJsonObject{{QStringLiteral("room_id"), idOf(room)},
                               {QStringLiteral("root"), messageFor(data, m, user)},
                               {QStringLiteral("unread"), threadFor(data, m, user).value(QStringLiteral("unread"))}});
    }
  }
  if (list == u"reminders")
    for (const QJsonObject& rem : data.reminders)
      if (rem.value(QStringLiteral("user_id")).toString() == user) all.append(rem);
  if (list == u"scheduled") {
    const QString only = r.queryValue(QStringLiteral("room_id"));
    for (const QJsonObject& item : data.scheduled)
      if (item.value(QStringLiteral("user_id")).toString() == user &&
          (only.isEmpty() || item.value(QStringLiteral("room_id")).toString() == only))
        all.append(item);
  }
  return pageOf(all, r);
}

QJsonObject* ownScheduled(ChatData& data, const QString& id, const QString& user) {
  for (QJsonObject& item : data.scheduled)
    if (item.value(QStringLiteral("id")).toString() == id && item.value(QStringLiteral("user_id")).toString() == user)
      return &item;
  return nullptr;
}

// The scheduled message's version tag must match ("v<version>" in quotes): 428 without, 412 stale.
std::optional<Reply> staleScheduled(const QJsonObject& item, const Request& r) {
  const QByteArray ifMatch = r.header("if-match");
  if (ifMatch.isEmpty()) return preconditionRequired();
  if (ifMatch != "\"v" + QByteArray::number(item.value(QStringLiteral("version")).toInteger()) + '"')
    return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
  return std::nullopt;
}

// --- mentions and calls ------------------------------------------------------------------------

Reply mentionCandidates(Call& c) {
  const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
  bool ok = true;
  const QString limitText = c.request.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? 20 : limitText.toInt(&ok);
  if (!ok || limit < 1 || limit > 100) return badRequest(QStringLiteral("bad limit"));
  QJsonArray members;
  for (const QJsonValue& v : c.room.members) {
    const QJsonObject m = v.toObject();
    if (m.value(QStringLiteral("user_id")).toString() == c.user) continue;
    if (!q.isEmpty() && !m.value(QStringLiteral("display_name")).toString().contains(q, Qt::CaseInsensitive)) continue;
    if (members.size() >= limit) break;
    members.append(QJsonObject{{QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                               {QStringLiteral("display_name"), m.value(QStringLiteral("display_name"))}});
  }
  const QString policy = c.room.room.value(QStringLiteral("mention_policy")).toString();
  const bool all = policy != u"admins" || isAdmin(c.room, c.user);
  return Reply::json(QJsonObject{{QStringLiteral("all_allowed"), all}, {QStringLiteral("members"), members}});
}

// Members ring at their extension when the directory fixture has one ("extension" of the
// member entry); a group room also has its conference number.
Reply callTargets(Call& c) {
  QJsonArray members;
  for (const QJsonValue& v : c.room.members) {
    const QJsonObject m = v.toObject();
    if (m.value(QStringLiteral("user_id")).toString() == c.user) continue;
    QJsonObject t{{QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                  {QStringLiteral("display_name"), m.value(QStringLiteral("display_name"))}};
    if (m.contains(QStringLiteral("extension")))
      t.insert(QStringLiteral("extension"), m.value(QStringLiteral("extension")));
    members.append(t);
  }
  QJsonObject out{{QStringLiteral("members"), members}};
  if (c.room.room.value(QStringLiteral("kind")).toString() == u"group")
    out.insert(QStringLiteral("conference"),
               QJsonObject{{QStringLiteral("extension"), QStringLiteral("8000")},
                           {QStringLiteral("name"), c.room.room.value(QStringLiteral("name"))}});
  return Reply::json(out);
}

Reply startCall(Call& c) {
  const QJsonValue video = c.request.json().value(QStringLiteral("video"));
  if (!video.isBool()) return badRequest(QStringLiteral("bad video"));
  const bool group = c.room.room.value(QStringLiteral("kind")).toString() == u"group";
  const QString id = QStringLiteral("call-%1").arg(c.data.nextId++);
  const QJsonObject call{
      {QStringLiteral("id"), id},
      {QStringLiteral("room_id"), idOf(c.room)},
      {QStringLiteral("conference"), group},
      {QStringLiteral("dial"), group ? QStringLiteral("8000") : QStringLiteral("*8%1").arg(c.data.nextId)},
      {QStringLiteral("video"), video.toBool()},
      {QStringLiteral("participants"), QJsonArray{c.user}},
      {QStringLiteral("started_at"), isoNow()},
      {QStringLiteral("started_by"), c.user},
      {QStringLiteral("ended_at"), QJsonValue()},
      {QStringLiteral("message_id"), QJsonValue()}};
  c.data.calls.insert(id, call);
  c.room.room.insert(QStringLiteral("active_call_id"), id);
  roomChanged(c, QStringLiteral("call"));
  return Reply::json(call, 201);
}

// --- search ------------------------------------------------------------------------------------

Reply search(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QString q = r.queryValue(QStringLiteral("q")).trimmed();
  if (q.isEmpty()) return badRequest(QStringLiteral("no q"));
  const QString only = r.queryValue(QStringLiteral("room_id"));
  bool ok = true;
  bool cursorOk = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? 30 : limitText.toInt(&ok);
  const QString cursorText = r.queryValue(QStringLiteral("cursor"));
  const int from = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
  if (!ok || !cursorOk || limit < 1 || limit > 100 || from < 0)
    return badRequest(QStringLiteral("bad limit or cursor"));
  QList<QJsonObject> hits;
  for (const RoomData& room : data.rooms) {
    if (!listedFor(data, room, user) || (!only.isEmpty() && idOf(room) != only)) continue;
    for (auto it = room.messages.crbegin(); it != room.messages.crend(); ++it) {
      const QJsonObject& m = *it;
      if (m.contains(QStringLiteral("deleted_at")) || m.value(QStringLiteral("encrypted")).toBool() ||
          hiddenFrom(data, m.value(QStringLiteral("id")).toString(), user))
        continue;
      const QString body = m.value(QStringLiteral("body")).toString();
      QJsonArray highlights;
      for (qsizetype at = body.indexOf(q, 0, Qt::CaseInsensitive); at >= 0;
           at = body.indexOf(q, at + q.size(), Qt::CaseInsensitive)) {
        // Positions in code points of the body, as the client counts them.
        const qsizetype start = body.left(at).toUcs4().size();
        highlights.append(QJsonObject{{QStringLiteral("start"), start},
                                      {QStringLiteral("end"), start + body.mid(at, q.size()).toUcs4().size()}});
      }
      if (highlights.isEmpty()) continue;
      hits.append(QJsonObject{{QStringLiteral("highlights"), highlights},
                              {QStringLiteral("message"), messageFor(data, m, user)},
                              {QStringLiteral("room_kind"), room.room.value(QStringLiteral("kind"))},
                              {QStringLiteral("room_name"), room.room.value(QStringLiteral("name"))}});
    }
  }
  QJsonArray items;
  for (qsizetype i = from; i < hits.size() && i < from + limit; ++i) items.append(hits.at(i));
  const QJsonValue next = from + limit < hits.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
}

// --- the room directory ----------------------------------------------------------------------

bool isPublic(const RoomData& room) { return room.room.value(QStringLiteral("visibility")).toString() == u"public"; }
bool takesRequests(const RoomData& room) { return room.room.value(QStringLiteral("join_requests")).toBool(); }

Reply directory(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QString q = r.queryValue(QStringLiteral("q")).trimmed();
  bool ok = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? 100 : limitText.toInt(&ok);
  if (!ok || limit < 1 || limit > 200) return badRequest(QStringLiteral("bad limit"));
  QJsonArray items;
  for (const RoomData& room : data.rooms) {
    if (items.size() >= limit) break;
    const QJsonObject& o = room.room;
    if (o.value(QStringLiteral("kind")).toString() != u"group" || !(isPublic(room) || takesRequests(room))) continue;
    const QString name = o.value(QStringLiteral("name")).toString();
    const QString description = o.value(QStringLiteral("description")).toString();
    if (!q.isEmpty() && !name.contains(q, Qt::CaseInsensitive) && !description.contains(q, Qt::CaseInsensitive))
      continue;
    QJsonObject row{
        {QStringLiteral("category"), o.value(QStringLiteral("category")).toString()},
        {QStringLiteral("description"), description},
        {QStringLiteral("has_avatar"), o.value(QStringLiteral("has_avatar")).toBool()},
        {QStringLiteral("joined"), isRoomMember(room, user)},
        {QStringLiteral("member_count"), room.members.size()},
        {QStringLiteral("name"), name},
        {QStringLiteral("name_is_default"), o.value(QStringLiteral("name_is_default")).toBool()},
        {QStringLiteral("request_pending"), data.joinRequests.value(idOf(room)).contains(user)},
        {QStringLiteral("room_id"), idOf(room)},
        {QStringLiteral("room_type"), o.value(QStringLiteral("room_type"))},
        {QStringLiteral("visibility"), isPublic(room) ? QStringLiteral("public") : QStringLiteral("private")}};
    if (o.contains(QStringLiteral("system_channel")))
      row.insert(QStringLiteral("system_channel"), o.value(QStringLiteral("system_channel")));
    items.append(row);
  }
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

Reply joinRoom(Call& c) {
  if (isRoomMember(c.room, c.user))
    return Reply::problem(409, QStringLiteral("VELK-CHAT-ALREADY-MEMBER"), QStringLiteral("Member already"));
  if (!isPublic(c.room))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-JOIN-NOT-ALLOWED"), QStringLiteral("Ask to join"));
  const QStringList before = memberIds(c.room);
  putMember(c.room,
            QJsonObject{{QStringLiteral("user_id"), c.user},
                        {QStringLiteral("display_name"), c.user == u"u-demo" ? QStringLiteral("Demo User") : c.user},
                        {QStringLiteral("role"), QStringLiteral("member")},
                        {QStringLiteral("joined_at"), isoNow()},
                        {QStringLiteral("last_read_seq"), 0}});
  c.room.room.insert(QStringLiteral("member_count"), c.room.members.size());
  c.data.joinRequests[idOf(c.room)].remove(c.user);
  c.data.goneFor[c.user].remove(idOf(c.room));
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("joined"));
  if (!before.isEmpty())
    c.server.publishEvent(
        QStringLiteral("chat.room_updated"),
        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)}, {QStringLiteral("change"), QStringLiteral("members")}},
        before);
  return Reply::json(detailOf(c.room, c.user));
}

Reply requestJoin(Call& c) {
  if (isRoomMember(c.room, c.user))
    return Reply::problem(409, QStringLiteral("VELK-CHAT-ALREADY-MEMBER"), QStringLiteral("Member already"));
  if (!takesRequests(c.room))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-JOIN-NOT-ALLOWED"), QStringLiteral("No requests"));
  const QJsonValue note = c.request.json().value(QStringLiteral("note"));
  if (!note.isNull() && !note.isUndefined() && (!note.isString() || note.toString().size() > 500))
    return badRequest(QStringLiteral("bad note"));
  c.data.joinRequests[idOf(c.room)].insert(c.user, QJsonObject{{QStringLiteral("user_id"), c.user},
                                                               {QStringLiteral("display_name"), c.user},
                                                               {QStringLiteral("note"), note.toString()},
                                                               {QStringLiteral("status"), QStringLiteral("pending")},
                                                               {QStringLiteral("created_at"), isoNow()}});
  return noContent();
}

Reply cancelJoinRequest(Call& c) {
  if (c.data.joinRequests[idOf(c.room)].remove(c.user) == 0)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-REQUEST-NOT-FOUND"), QStringLiteral("No request"));
  return noContent();
}

const ModuleRegistry::Add kChatActions([](DevServer& server) {
  DevServer* s = &server;
  auto userOf = [](const Request& r) { return r.user; };
  // Runs `f` for a member of the request's room.
  auto inRoom = [s, userOf](Action f) {
    return [s, userOf, f](const Request& r) {
      ChatData& data = chatStore(*s);
      RoomData* room = data.find(r.params.value(QStringLiteral("room")));
      if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
      Call c{*s, data, *room, r, userOf(r)};
      if (!isRoomMember(*room, c.user)) return forbidden();
      return f(c);
    };
  };
  // The same for a message of the room that the caller can see.
  auto onMessage = [inRoom](MessageAction f) {
    return inRoom([f](Call& c) {
      const QString id = c.request.params.value(QStringLiteral("message"));
      QJsonObject* m = messageIn(c.room, id);
      if (!m || hiddenFrom(c.data, id, c.user))
        return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
      return f(c, *m);
    });
  };
  // Runs `f` on the request's room for anyone signed in (the directory's rooms).
  auto anyRoom = [s, userOf](Action f) {
    return [s, userOf, f](const Request& r) {
      ChatData& data = chatStore(*s);
      RoomData* room = data.find(r.params.value(QStringLiteral("room")));
      if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
      Call c{*s, data, *room, r, userOf(r)};
      return f(c);
    };
  };
  const QString room = QStringLiteral("/api/v1/chat/rooms/:room");
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/task-providers"), [s](const Request&) {
    const QStringList known = s->state()
                                  .value(QStringLiteral("chat.task_providers"), QStringLiteral("jira,crm"))
                                  .toString()
                                  .split(u',', Qt::SkipEmptyParts);
    return Reply::json(QJsonObject{{QStringLiteral("providers"), QJsonArray::fromStringList(known)}});
  });
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/mention-candidates"), inRoom(&mentionCandidates));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/call-targets"), inRoom(&callTargets));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/calls"), inRoom(&startCall));
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/calls/:call"), [s, userOf](const Request& r) {
    ChatData& data = chatStore(*s);
    const auto it = data.calls.constFind(r.params.value(QStringLiteral("call")));
    if (it == data.calls.constEnd())
      return Reply::problem(404, QStringLiteral("VELK-CHAT-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    RoomData* callRoom = data.find(it->value(QStringLiteral("room_id")).toString());
    if (!callRoom || !isRoomMember(*callRoom, userOf(r))) return forbidden();
    return Reply::json(*it);
  });
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/members"), inRoom(adminOnly(&addMembers)));
  server.addHandler(QStringLiteral("PATCH"), room, inRoom(adminOnly(&patchRoom)));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/archive"),
                    inRoom(adminOnly([](Call& c) { return archive(c, true); })));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/archive"),
                    inRoom(adminOnly([](Call& c) { return archive(c, false); })));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/owner"), inRoom(adminOnly(&transferOwner)));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/join-requests/:user"),
                    inRoom(adminOnly(&decideJoinRequest)));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/members/:user/role"),
                    inRoom(adminOnly(&memberRole)));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/type"), inRoom(adminOnly(&roomType)));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/settings"),
                    inRoom([](Call& c) { return Reply::json(summaryOf(c.room)); }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/mention-policy"), inRoom(adminOnly(&mentionPolicy)));
  server.takesRawBody(QStringLiteral("PUT"), room + QStringLiteral("/avatar"));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/avatar"), inRoom(adminOnly(&putAvatar)));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/avatar"), inRoom(adminOnly(&deleteAvatar)));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/avatar"), inRoom(&getAvatar));
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat/blocks/:user"), [s, userOf](const Request& r) {
    const QString target = r.params.value(QStringLiteral("user"));
    if (target == userOf(r)) return badRequest(QStringLiteral("not yourself"));
    chatStore(*s).blocks[userOf(r)].insert(target);
    return noContent();
  });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/blocks/:user"),
                    [s, userOf](const Request& r) {
                      chatStore(*s).blocks[userOf(r)].remove(r.params.value(QStringLiteral("user")));
                      return noContent();
                    });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms"),
                    [s, userOf](const Request& r) { return createRoom(*s, r, userOf(r)); });
  for (const char* list : {"starred", "mentions", "threads", "reminders", "scheduled"}) {
    const QString name = QLatin1String(list);
    server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/") + name,
                      [s, userOf, name](const Request& r) { return personalList(*s, r, userOf(r), name); });
  }
  server.addHandler(
      QStringLiteral("PATCH"), QStringLiteral("/api/v1/chat/scheduled/:id"), [s, userOf](const Request& r) {
        QJsonObject* item = ownScheduled(chatStore(*s), r.params.value(QStringLiteral("id")), userOf(r));
        if (!item)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-SCHEDULED-NOT-FOUND"),
                                QStringLiteral("No such message"));
        if (const auto refused = staleScheduled(*item, r)) return *refused;
        const QJsonObject body = r.json();
        const QJsonValue text = body.value(QStringLiteral("body"));
        const QDateTime at = QDateTime::fromString(body.value(QStringLiteral("send_at")).toString(), Qt::ISODateWithMs);
        if ((!text.isNull() && text.toString().trimmed().isEmpty()) || !at.isValid() ||
            at <= QDateTime::currentDateTimeUtc())
          return Reply::problem(422, QStringLiteral("VELK-CHAT-SCHEDULE-INVALID"), QStringLiteral("bad text or time"));
        if (!text.isNull()) item->insert(QStringLiteral("body"), text);
        item->insert(QStringLiteral("send_at"), at.toUTC().toString(Qt::ISODateWithMs));
        item->insert(QStringLiteral("version"), item->value(QStringLiteral("version")).toInteger() + 1);
        return Reply::json(*item);
      });
  server.addHandler(
      QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/scheduled/:id"), [s, userOf](const Request& r) {
        ChatData& data = chatStore(*s);
        QJsonObject* item = ownScheduled(data, r.params.value(QStringLiteral("id")), userOf(r));
        if (!item)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-SCHEDULED-NOT-FOUND"),
                                QStringLiteral("No such message"));
        if (const auto refused = staleScheduled(*item, r)) return *refused;
        const QString id = item->value(QStringLiteral("id")).toString();
        data.scheduled.removeIf([&](const QJsonObject& o) { return o.value(QStringLiteral("id")).toString() == id; });
        return noContent();
      });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/reminders/:id"),
                    [s, userOf](const Request& r) {
                      if (r.header("if-match").isEmpty()) return preconditionRequired();
                      const QString id = r.params.value(QStringLiteral("id"));
                      const QString user = userOf(r);
                      QList<QJsonObject>& reminders = chatStore(*s).reminders;
                      const auto mine = [&](const QJsonObject& o) {
                        return o.value(QStringLiteral("id")).toString() == id &&
                               o.value(QStringLiteral("user_id")).toString() == user;
                      };
                      const auto it = std::find_if(reminders.begin(), reminders.end(), mine);
                      if (it == reminders.end())
                        return Reply::problem(404, QStringLiteral("VELK-CHAT-REMINDER-NOT-FOUND"),
                                              QStringLiteral("No such reminder"));
                      if (const auto stale = staleWrite(r, versionOf(*it))) return *stale;
                      reminders.erase(it);
                      return noContent();
                    });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/scheduled"),
                    [s, userOf](const Request& r) { return schedule(*s, r, userOf(r)); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/forward"),
                    [s, userOf](const Request& r) { return forward(*s, r, userOf(r)); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/search"),
                    [s, userOf](const Request& r) { return search(*s, r, userOf(r)); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/directory"),
                    [s, userOf](const Request& r) { return directory(*s, r, userOf(r)); });
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/join"), anyRoom(&joinRoom));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/join-requests"), anyRoom(&requestJoin));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/join-requests"), anyRoom(&cancelJoinRequest));
  const QString message = room + QStringLiteral("/messages/:message");

  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/reactions"),
                    onMessage([](Call& c, QJsonObject& m) { return reaction(c, m, true); }));
  server.addHandler(QStringLiteral("DELETE"), message + QStringLiteral("/reactions"),
                    onMessage([](Call& c, QJsonObject& m) { return reaction(c, m, false); }));
  server.addHandler(QStringLiteral("GET"), message + QStringLiteral("/reactors/users"), onMessage(&reactors));
  server.addHandler(QStringLiteral("PUT"), message + QStringLiteral("/star"),
                    onMessage([](Call& c, QJsonObject& m) { return star(c, m, true); }));
  server.addHandler(QStringLiteral("DELETE"), message + QStringLiteral("/star"),
                    onMessage([](Call& c, QJsonObject& m) { return star(c, m, false); }));
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/hide"), onMessage(&hide));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/pins"),
                    inRoom([](Call& c) { return Reply::json(pinList(c.room)); }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/pins/:message"),
                    inRoom([](Call& c) { return pin(c, true); }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/pins/:message"),
                    inRoom([](Call& c) { return pin(c, false); }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/pin"),
                    inRoom([](Call& c) { return legacyPin(c, true); }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/pin"),
                    inRoom([](Call& c) { return legacyPin(c, false); }));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/receipts"), inRoom(&receipts));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/prefs"), inRoom(&prefs));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/mute"), inRoom(&mute));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/clear"), inRoom(&clear));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/members/:user"), inRoom(&removeMember));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/polls"), inRoom(&createPoll));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/polls/:poll/vote"), inRoom(&votePoll));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/polls/:poll/close"), inRoom(&closePoll));
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/tasks"), onMessage(&createTask));
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/reminders"), onMessage(&remind));
  server.addHandler(QStringLiteral("GET"), message + QStringLiteral("/thread"), onMessage(&thread));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/threads/:root/read"), inRoom(&threadRead));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/threads/:root/follow"),
                    inRoom([](Call& c) { return follow(c, true); }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/threads/:root/follow"),
                    inRoom([](Call& c) { return follow(c, false); }));
});

}  // namespace
}  // namespace tarn::devserver
