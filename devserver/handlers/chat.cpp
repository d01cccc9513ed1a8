// Chat rooms and messages of the stand-in server, kept in memory from the fixture's "chat" data
// ({rooms: [room], members: {room id: [member]}}). A room with last_seq n starts with n
// generated messages (seq 1..n, from its other members; the last one carries the room's
// last-message preview). /_control/reset starts over from the fixture.
//
//   GET    /api/v1/chat/rooms?limit=&cursor=                {items, next_cursor}: the caller's rooms,
//          latest activity_at first, 50 a page unless limit (at most 200) says otherwise
//   GET    /api/v1/chat/rooms/:room                         {room, members}
//   GET    /api/v1/chat/rooms/:room/messages?after_seq=&before_seq=&limit=
//          after: the oldest `limit` above it; before: the newest `limit` below it; neither: the
//          newest `limit`. Always oldest first; has_more tells whether more lie beyond.
//   GET    /api/v1/chat/rooms lists only the caller's rooms (a member who did not delete it)
//   Every room goes out as its caller sees it (chat_store.h's roomFor): the read mark is the
//   member entry's last_read_seq, unread follows from it, role and rights from the member's role
//   (only owners and admins post in an announcement room; a send or upload without the post right
//   403 "VELK-FORBIDDEN"), mute, pin, archive and cleared history are the caller's own.
//   POST   /api/v1/chat/rooms/:room/messages               201 with the new message (next seq);
//          a client_id the room has seen answers 200 with that message again, nothing added;
//          a parent_id must be a message of the room (404), also_send_to_chat marks the reply
//          also_in_chat; every new message sends chat.message_created {room_id, sender_user_id,
//          seq} on the events socket to the room's members
//   PATCH  /api/v1/chat/rooms/:room/messages/:id            {body}: own messages only (403)
//   DELETE /api/v1/chat/rooms/:room/messages/:id            own messages, or any for the room's
//          owners and admins -> the deleted message; chat.room_updated "messages_changed" to the
//          members; 409
//          VELK-CHAT-LEGAL-HOLD while the room is under legal hold
//   POST   /api/v1/chat/rooms/:room/read | delivered        {seq} -> {last_read_seq} | {delivered_seq},
//          each kept on the member entry, moving forward only, at most the room's last_seq;
//          a read mark that moves sends chat.read_updated {room_id, user_id, last_read_seq} to the
//          room's members
//   POST   /api/v1/chat/rooms/:room/typing                  {sent: true}
//   PUT    /api/v1/chat/rooms/:room/presence  {viewing: [user, state "chat.viewers"[room]...]}, a
//          direct room's peer from state "chat.peer_presence"[peer] {online, last_seen_at}; DELETE: 204
//   POST   /api/v1/chat/rooms/:room/attachments?file_name=&kind=&caption=&width=&height=
//          &duration_ms=&waveform=&client_id=   raw bytes -> 201 with the message and its
//          attachment; a client_id seen before answers 200 with that message; an empty body
//          422 "VELK-CHAT-MEDIA-INVALID", one above "chat.max_attachment_bytes" (default 12 MiB)
//          413 "VELK-CHAT-ATTACHMENT-TOO-LARGE"
//   POST   /api/v1/chat/rooms/:room/messages/:id/reactions {emoji}; DELETE ?emoji= -> {items}
// Messages are shown to each caller as chat_store.h's messageFor makes them (own reactions,
// saved, polls, threads; hidden ones left out). What users do with them: chat_actions.cpp; the
// end-to-end relay (devices, key packages, inboxes): chat_e2e_relay.cpp.
// Unknown rooms and messages answer 404 "VELK-CHAT-ROOM-NOT-FOUND" / "VELK-CHAT-MESSAGE-NOT-FOUND";
// bad numbers and bodies 400 "VELK-BAD-REQUEST". The sender is the bearer token's user.
//
// Control: POST /_control/chat/rooms/:room/messages {sender_user_id, body, parent_id?,
// also_send_to_chat?} files another member's message (an answer stays in its thread unless
// also_send_to_chat marks it also_in_chat, as a send does); POST
// /_control/chat/rooms/:room/history {count} makes the room's history anew (10 minutes apart,
// ending now; the last 3 unread; 0 empties the room).
//          POST /_control/chat/rooms/:room/members {user_id, role?} -> the member: the user joins
//               the room (role "member" unless given), or the entry is replaced;
//          POST /_control/chat/members/:user {field: value} -> {rooms}: the fields laid over
// that user's membership in every room (a null removes one), e.g. "out_of_office_until" and
// "out_of_office_message"; a message sent while another member is away answers with
// "out_of_office": [{user_id, until, message}].
// State (GET/POST /_control/state): "chat.sends" counts accepted new messages,
// "chat.repeats" the sends recognised by their client id, "chat.uploads" accepted uploads.
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_store.h"
#include "devserver/handlers/offset_paging.h"
#include "devserver/kept_json.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QSet>

#include <algorithm>
#include <memory>
#include <optional>

namespace tarn::devserver {

// The id is built from the room id and the seq, so room "r1" and seq 7 give "r1.m7". It is unique
// only as long as no seq is used twice in a room, which is why callers take last_seq + 1 and file
// the message before making the next one. Version starts at 0 and rises with each edit, deletion
// or counted reply.
QJsonObject makeMessage(const QString& roomId, qint64 seq, const QString& sender, const QString& body,
                        const QString& at) {
  return QJsonObject{{QStringLiteral("id"), QStringLiteral("%1.m%2").arg(roomId).arg(seq)},
                     {QStringLiteral("room_id"), roomId},
                     {QStringLiteral("seq"), seq},
                     {QStringLiteral("sender_user_id"), sender},
                     {QStringLiteral("body"), body},
                     {QStringLiteral("created_at"), at},
                     {QStringLiteral("mentions"), QJsonArray()},
                     {QStringLiteral("reactions"), QJsonArray()},
                     {QStringLiteral("reply_count"), 0},
                     {QStringLiteral("version"), 0}};
}

// Kept in the state file: everything of the store.
template <class F>
void keptFields(Device& d, F f) {
  // Each field goes to f together with the name it is kept under. The object comes in as
  // non-const, so a visitor can fill the fields as well as read them. A field of the struct that
  // is not listed here is not seen by f.
  f("user", d.user);
  f("key_package", d.keyPackage);
  f("inbox", d.inbox);
}
template <class F>
void keptFields(RoomData& r, F f) {
  // The client id map is visited along with the messages it points into. Kept without it, a send
  // repeated after a restore would be filed as a second message.
  f("room", r.room);
  f("members", r.members);
  f("messages", r.messages);
  f("by_client_id", r.byClientId);
  f("pins", r.pins);
  f("own", r.own);
}
template <class F>
void keptFields(ChatData& d, F f) {
  // The counters (next_inbox, next_attachment, next_id) belong with the data they number. If the
  // attachments came back without next_attachment, upload would hand out an id such as "att-1"
  // again and replace the bytes stored under it.
  f("devices", d.devices);
  f("next_inbox", d.nextInbox);
  f("rooms", d.rooms);
  f("attachments", d.attachments);
  f("next_attachment", d.nextAttachment);
  f("reactions", d.reactions);
  f("starred_by", d.starredBy);
  f("hidden_for", d.hiddenFor);
  f("star_version", d.starVersion);
  f("gone_for", d.goneFor);
  f("poll_votes", d.pollVotes);
  f("reminders", d.reminders);
  f("followers", d.followers);
  f("thread_read", d.threadRead);
  f("join_requests", d.joinRequests);
  f("scheduled", d.scheduled);
  f("calls", d.calls);
  f("avatars", d.avatars);
  f("blocks", d.blocks);
  f("live_shares", d.liveShares);
  f("next_id", d.nextId);
}

// Maps a server's address to the function that yields its store, so that several servers in one
// process each have their own rooms. As a function-local static the map is built on the first call
// and does not depend on the order in which static objects are set up.
QHash<const DevServer*, std::function<ChatData&()>>& chatStores() {
  static QHash<const DevServer*, std::function<ChatData&()>> stores;
  return stores;
}

// Gives nullptr for a server whose chat handlers were not installed. Otherwise it calls the
// registered function, which reads the fixture if nothing has used the chat before, so merely
// asking for the store can load it.
ChatData* chatStoreOf(const DevServer& server) {
  const auto it = chatStores().constFind(&server);
  return it == chatStores().constEnd() ? nullptr : &(*it)();
}

namespace {

// A room's last activity as a time (fractions beyond milliseconds and all); none sorts last.
QDateTime activityOf(const RoomData& room) {
  // A time that does not parse in full is cut to its first 19 characters, the length of
  // "2024-05-01T09:30:00", and read again with a Z. Text that fails this too becomes the epoch,
  // which is older than real activity and so goes to the end of a latest-first list.
  const QString text = room.room.value(QStringLiteral("activity_at")).toString();
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text.left(19) + u'Z', Qt::ISODate);
  return at.isValid() ? at : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

// These bound the message pages. A limit outside 1 to 200 is refused with 400, not clipped, so a
// client notices that it asked for too much.
constexpr int kDefaultLimit = 50;
constexpr int kMaxLimit = 200;

QString isoNow() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Drops what the store holds before filling it, so it serves the first load and a later reset
// alike. Pointers or references to rooms taken before the call must not be used after it.
void loadFrom(ChatData& data, const QJsonObject& fixture) {
  data.rooms.clear();
  data.clearActions();
  data.devices.clear();
  data.attachments.clear();
  const QJsonObject members = fixture.value(QStringLiteral("members")).toObject();
  for (const QJsonValue& v : fixture.value(QStringLiteral("rooms")).toArray()) {
    RoomData r;
    r.room = v.toObject();
    const QString id = r.room.value(QStringLiteral("id")).toString();
    r.members = members.value(id).toArray();
    QStringList senders;
    for (const QJsonValue& m : r.members) {
      const QString user = m.toObject().value(QStringLiteral("user_id")).toString();
      // The demo user is left out of the senders, so the generated history comes from the other
      // members and counts as incoming for that user.
      if (user != u"u-demo") senders.append(user);
    }
    // The list must not be empty, because the loop below takes seq modulo its size.
    if (senders.isEmpty()) senders.append(QStringLiteral("u-ann"));
    const qint64 last = r.room.value(QStringLiteral("last_seq")).toInteger();
    // The made-up history ends at the room's last message (else its last activity), a minute
    // apart, and the room says when that was, as the real server does.
    const QJsonObject lastMessage = r.room.value(QStringLiteral("last_message")).toObject();
    QString endText = lastMessage.value(QStringLiteral("at")).toString();
    if (endText.isEmpty()) endText = r.room.value(QStringLiteral("activity_at")).toString();
    if (endText.isEmpty()) endText = r.room.value(QStringLiteral("created_at")).toString();
    QDateTime end = QDateTime::fromString(endText, Qt::ISODateWithMs);
    // The same fallback as in activityOf: the first 19 characters, read as UTC to the second.
    if (!end.isValid()) end = QDateTime::fromString(endText.left(19) + u'Z', Qt::ISODate);
    const QString preview = lastMessage.value(QStringLiteral("preview")).toString();
    for (qint64 seq = 1; seq <= last; ++seq) {
      // Only the newest message carries the preview, so the room list and the last bubble show the
      // same text. Without a preview it is numbered like the others.
      const QString body = seq == last && !preview.isEmpty() ? preview : QStringLiteral("Message %1").arg(seq);
      // Times count back from the end, one minute for each seq. With last = 5, message 3 lies (3 -
      // 5) * 60 = -120 seconds from it, two minutes earlier. The last message takes the fixture's
      // text unchanged, so its time matches the room's summary to the letter.
      const QString at = seq == last ? endText : end.addSecs((seq - last) * 60).toUTC().toString(Qt::ISODate);
      // Senders take turns by seq modulo their number: with two of them, seq 1 goes to index 1,
      // seq 2 to index 0 and seq 3 to index 1 again.
      r.messages.append(makeMessage(id, seq, senders.at(int(seq % senders.size())), body, at));
    }
    // A value the fixture gives itself is kept, and an empty room gets none.
    if (last > 0 && !r.room.contains(QStringLiteral("last_message_at")))
      r.room.insert(QStringLiteral("last_message_at"), endText);
    data.rooms.append(std::move(r));
  }
}

// The two optionals tell three cases apart. The outer one is empty for a malformed or negative
// number ("abc", "-1"), which the caller answers with 400. The inner one is empty when the
// parameter is absent or blank. "12" gives 12 in both layers.
std::optional<std::optional<qint64>> numberParam(const Request& r, const QString& key) {
  const QString text = r.queryValue(key);
  if (text.isEmpty()) return std::optional<qint64>();
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok || value < 0) return std::nullopt;
  return std::optional<qint64>(value);
}

Reply badRequest(const QString& why) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), why); }
Reply roomMissing() {
  return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
}
Reply messageMissing() {
  return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
}

// Returns a pointer into the room's own list, so writing through it changes the stored message.
// Use it before the list changes: an append can move the elements and leave the pointer dangling.
// Deleted messages stay in the list and are found too; callers that must not touch them check
// deleted_at.
QJsonObject* messageById(RoomData& room, const QString& id) {
  for (QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")).toString() == id) return &m;
  return nullptr;
}

// Collects everything the caller may see between the two bounds, then cuts it to the limit from
// one end. Both bounds are exclusive and may be given together; after_seq then decides from which
// end the page is taken.
Reply page(const ChatData& data, RoomData& room, const Request& r, const QString& user) {
  const auto after = numberParam(r, QStringLiteral("after_seq"));
  const auto before = numberParam(r, QStringLiteral("before_seq"));
  const auto limitParam = numberParam(r, QStringLiteral("limit"));
  if (!after || !before || !limitParam) return badRequest(QStringLiteral("bad seq or limit"));
  const qint64 limit = limitParam->value_or(kDefaultLimit);
  if (limit < 1 || limit > kMaxLimit) return badRequest(QStringLiteral("bad limit"));

  QList<QJsonObject> window;
  for (const QJsonObject& m : room.messages) {
    // Hidden messages are dropped before the limit is applied. Dropped later, they would shorten
    // the page and could make has_more wrong.
    if (hiddenFrom(data, m.value(QStringLiteral("id")).toString(), user)) continue;
    const qint64 seq = m.value(QStringLiteral("seq")).toInteger();
    if (*after && seq <= **after) continue;
    if (*before && seq >= **before) continue;
    window.append(m);
  }
  bool more = false;
  QList<QJsonObject> items;
  // This asks whether after_seq was given, not whether it is above zero, so after_seq=0 reads from
  // the start of the history. With messages 1 to 10, after_seq=4 and limit 3, the window is 5 to
  // 10, the page 5, 6, 7, and more is true.
  if (*after) {
    more = window.size() > limit;
    items = window.mid(0, limit);
  } else {
    more = window.size() > limit;
    // The newest end of the window: with before_seq=8 and limit 3 the window is 1 to 7 and the
    // page starts at index 4, giving 5, 6, 7. The max keeps the start at 0 when the window is
    // shorter than the limit.
    items = window.mid(std::max<qsizetype>(0, window.size() - limit));
  }
  QJsonArray out;
  for (const QJsonObject& m : items) out.append(messageFor(data, m, user));
  return Reply::json(QJsonObject{{QStringLiteral("has_more"), more}, {QStringLiteral("items"), out}});
}

// Declared ahead because send uses both and they are defined below it.
std::optional<QJsonObject> repeatOf(DevServer& s, RoomData& room, const QString& clientId);
void file(RoomData& room, const QJsonObject& m, const QString& clientId, const QString& kind);

// A reply raises its parent's reply count (and version).
void countReply(RoomData& room, const QJsonObject& m) {
  // The parent is looked up after the reply has been filed, since the append could have moved it.
  // A parent id that matches no message changes nothing. The version rises because the parent's
  // content as clients see it has changed.
  QJsonObject* parent = messageById(room, m.value(QStringLiteral("parent_id")).toString());
  if (!parent) return;
  parent->insert(QStringLiteral("reply_count"), parent->value(QStringLiteral("reply_count")).toInteger() + 1);
  parent->insert(QStringLiteral("version"), parent->value(QStringLiteral("version")).toInteger() + 1);
}

// All refusals and the check for a repeat come before anything is stored, so a refused send leaves
// no message, takes no seq and raises no counter for new sends. From file() onward the message
// exists and the send can no longer fail.
Reply send(DevServer& s, RoomData& room, const Request& r, const QString& user) {
  // Only an explicit false refuses. A room that has no can_post at all compares unequal and lets
  // its members post.
  if (roomFor(room, user).value(QStringLiteral("can_post")) == QJsonValue(false))
    return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed to post here"));
  const QJsonObject body = r.json();
  if (const auto wrong = wrongFields(body, {{"body", QJsonValue::String},
                                            {"client_id", QJsonValue::String},
                                            {"parent_id", QJsonValue::String},
                                            {"mention_scope", QJsonValue::String},
                                            {"mention_ids", QJsonValue::Array},
                                            {"gif", QJsonValue::Object},
                                            {"card", QJsonValue::Object},
                                            {"location", QJsonValue::Object},
                                            {"encrypted", QJsonValue::Bool},
                                            {"urgent", QJsonValue::Bool},
                                            {"also_send_to_chat", QJsonValue::Bool}}))
    return *wrong;
  const QJsonValue text = body.value(QStringLiteral("body"));
  // A gif, card or location can stand in for the text, so with one of these the body may be
  // missing or blank. Without one, a body of nothing but spaces is refused.
  const bool media = body.value(QStringLiteral("gif")).isObject() || body.value(QStringLiteral("card")).isObject() ||
                     body.value(QStringLiteral("location")).isObject();
  if (!(text.isString() || (text.isUndefined() && media))) return badRequest(QStringLiteral("no body"));
  if (text.isString() && text.toString().trimmed().isEmpty() && !media) return badRequest(QStringLiteral("empty body"));
  const QString clientId = body.value(QStringLiteral("client_id")).toString();
  // This has to run before the next seq is taken. A client that lost the first answer and sends
  // again gets the stored message with 200, and the room keeps a single copy.
  if (const std::optional<QJsonObject> earlier = repeatOf(s, room, clientId)) return Reply::json(*earlier);
  const QString roomId = room.room.value(QStringLiteral("id")).toString();
  // The number is only computed here; it becomes taken when file() writes it to the room as
  // last_seq.
  const qint64 seq = room.room.value(QStringLiteral("last_seq")).toInteger() + 1;
  QJsonObject m = makeMessage(roomId, seq, user, text.toString(), isoNow());
  for (const char* key : {"parent_id", "mention_scope", "gif", "card", "location"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    // A field sent as null is treated like one left out, so the message holds no null entries.
    if (!v.isNull() && !v.isUndefined()) m.insert(QLatin1String(key), v);
  }
  if (body.value(QStringLiteral("mention_ids")).isArray())
    m.insert(QStringLiteral("mentions"), body.value(QStringLiteral("mention_ids")));
  if (body.value(QStringLiteral("encrypted")).toBool()) m.insert(QStringLiteral("encrypted"), true);
  if (body.value(QStringLiteral("urgent")).toBool()) m.insert(QStringLiteral("urgent"), true);
  const QString parent = body.value(QStringLiteral("parent_id")).toString();
  if (!parent.isEmpty()) {
    // The message exists only in a local variable so far, so returning here leaves the room as it
    // was.
    if (!messageById(room, parent)) return messageMissing();
    if (body.value(QStringLiteral("also_send_to_chat")).toBool()) m.insert(QStringLiteral("also_in_chat"), true);
  }
  file(room, m, clientId,
       m.value(QStringLiteral("encrypted")).toBool() ? QStringLiteral("encrypted") : QStringLiteral("text"));
  // Runs after the reply is in the room, with the parent's id rather than a pointer, as filing may
  // have moved the parent in memory.
  if (!parent.isEmpty()) noteReply(chatStore(s), room, parent, user);
  // Published after filing, so a client that asks for messages at once on hearing it finds the new
  // seq. The event carries ids and the seq but not the text; listeners fetch the message
  // themselves and get it in the form meant for them.
  s.publishEvent(
      QStringLiteral("chat.message_created"),
      QJsonObject{
          {QStringLiteral("room_id"), roomId}, {QStringLiteral("sender_user_id"), user}, {QStringLiteral("seq"), seq}},
      roomAudience(room));
  s.state().insert(QStringLiteral("chat.sends"), s.state().value(QStringLiteral("chat.sends")).toInt() + 1);
  // The sender hears at once of the other members who are out of office (in the reply only).
  QJsonArray away;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  for (const QJsonValue& v : room.members) {
    const QJsonObject member = v.toObject();
    const QDateTime until =
        QDateTime::fromString(member.value(QStringLiteral("out_of_office_until")).toString(), Qt::ISODateWithMs);
    // A member counts as away only while the end time lies in the future. A missing or unreadable
    // time is invalid and counts as present, and the sender's own absence is not reported back.
    if (member.value(QStringLiteral("user_id")).toString() == user || !until.isValid() || until <= now) continue;
    away.append(
        QJsonObject{{QStringLiteral("user_id"), member.value(QStringLiteral("user_id"))},
                    {QStringLiteral("until"), member.value(QStringLiteral("out_of_office_until"))},
                    {QStringLiteral("message"), member.value(QStringLiteral("out_of_office_message")).toString()}});
  }
  if (!away.isEmpty()) {
    // The list goes onto a copy. The stored message has already been filed without it, so later
    // pages, and the answer to a repeated client id, do not carry out_of_office.
    QJsonObject reply = m;
    reply.insert(QStringLiteral("out_of_office"), away);
    return Reply::json(reply, 201);
  }
  return Reply::json(m, 201);
}

// A message answered earlier for this client id, if any.
std::optional<QJsonObject> repeatOf(DevServer& s, RoomData& room, const QString& clientId) {
  // Sends without a client id must not match each other, so an empty one is not looked up.
  if (clientId.isEmpty()) return std::nullopt;
  const auto it = room.byClientId.constFind(clientId);
  if (it == room.byClientId.constEnd()) return std::nullopt;
  s.state().insert(QStringLiteral("chat.repeats"), s.state().value(QStringLiteral("chat.repeats")).toInt() + 1);
  // The map holds message ids, not messages, so a repeat gets the message as it is now, with later
  // edits. If no message has that id any more the result is empty, the caller files a new message,
  // and file() points the client id at it.
  const QJsonObject* m = messageById(room, *it);
  return m ? std::optional<QJsonObject>(*m) : std::nullopt;
}

// Files a new message as the room's newest. The last-message summary is of the room's own
// conversation, so an answer kept in its thread leaves it as it was; the server cannot read an
// encrypted body, so its summary has no preview.
void file(RoomData& room, const QJsonObject& m, const QString& clientId, const QString& kind) {
  const qint64 seq = m.value(QStringLiteral("seq")).toInteger();
  const QString now = m.value(QStringLiteral("created_at")).toString();
  room.messages.append(m);
  if (!clientId.isEmpty()) room.byClientId.insert(clientId, m.value(QStringLiteral("id")).toString());
  // last_seq has to be raised before markRead below, which does not let a mark pass it. With
  // last_seq still 41 while message 42 is filed, the sender's mark would stop at 41 and their own
  // message would show as one unread.
  room.room.insert(QStringLiteral("last_seq"), seq);
  // Activity moves for answers inside a thread too, so the room rises in the list even when its
  // last-message summary stays the same.
  room.room.insert(QStringLiteral("activity_at"), now);
  markRead(room, m.value(QStringLiteral("sender_user_id")).toString(), seq);  // one's own message counts as read
  const bool inThreadOnly =
      m.value(QStringLiteral("parent_id")).isString() && !m.value(QStringLiteral("also_in_chat")).toBool();
  if (inThreadOnly) return;
  room.room.insert(QStringLiteral("last_message_at"), now);
  // One summary is stored for the whole room, seen from the sender's side ("out"); roomFor turns
  // the direction round for the other members. The id is what roomFor uses to find the message
  // again, and the preview is cut to 120 characters.
  room.room.insert(
      QStringLiteral("last_message"),
      QJsonObject{{QStringLiteral("at"), now},
                  {QStringLiteral("direction"), QStringLiteral("out")},
                  {QStringLiteral("id"), m.value(QStringLiteral("id"))},
                  {QStringLiteral("kind"), kind},
                  {QStringLiteral("preview"),
                   kind == u"encrypted" ? QString() : m.value(QStringLiteral("body")).toString().left(120)}});
}

// Judges by the part after the last dot, ignoring case: "photo.JPG" gives image/jpeg, and a name
// without a dot gives application/octet-stream. An mp4 can hold sound alone, so the kind decides
// there: "voice" makes it audio. The result describes the file in its message; download sends its
// own fixed type.
QString contentTypeOf(const QString& fileName, const QString& kind) {
  const QString ext = fileName.contains(u'.') ? fileName.section(u'.', -1).toLower() : QString();
  if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
  if (ext == u"png") return QStringLiteral("image/png");
  if (ext == u"pdf") return QStringLiteral("application/pdf");
  if (ext == u"txt") return QStringLiteral("text/plain");
  if (ext == u"m4a") return QStringLiteral("audio/mp4");
  if (ext == u"mp4") return kind == u"voice" ? QStringLiteral("audio/mp4") : QStringLiteral("video/mp4");
  return QStringLiteral("application/octet-stream");
}

// The request body is the file itself, so everything about it comes in the query. As in send, the
// refusals and the repeat check come first, and an attachment number is used up only for a file
// that is accepted.
Reply upload(DevServer& s, ChatData& data, RoomData& room, const Request& r, const QString& user) {
  if (roomFor(room, user).value(QStringLiteral("can_post")) == QJsonValue(false))
    return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed to post here"));
  const QString fileName = r.queryValue(QStringLiteral("file_name"));
  if (fileName.isEmpty()) return badRequest(QStringLiteral("no file_name"));
  const QString clientId = r.queryValue(QStringLiteral("client_id"));
  // Looked up before the body is checked, so a repeated upload is answered with the first message
  // and its bytes are not stored a second time.
  if (const std::optional<QJsonObject> earlier = repeatOf(s, room, clientId)) return Reply::json(*earlier);
  if (r.body.isEmpty())
    return Reply::problem(422, QStringLiteral("VELK-CHAT-MEDIA-INVALID"), QStringLiteral("empty file"));
  // Read from the state on each upload, so a test can lower it while the server runs. The default
  // is 12 * 1024 * 1024 = 12,582,912 bytes, and a file of exactly the limit is accepted.
  const qint64 limit = s.state().value(QStringLiteral("chat.max_attachment_bytes"), 12'582'912).toLongLong();
  if (r.body.size() > limit)
    return Reply::problem(413, QStringLiteral("VELK-CHAT-ATTACHMENT-TOO-LARGE"), QStringLiteral("too large"));
  const QString kind = r.queryValue(QStringLiteral("kind"));
  // The bytes are stored in the chat data under this id, while the message carries only the
  // description. The id is the link between the two, and the download route looks the file up by
  // it.
  const QString id = QStringLiteral("att-%1").arg(data.nextAttachment++);
  data.attachments.insert(id, r.body);
  QJsonObject attachment{{QStringLiteral("id"), id},
                         {QStringLiteral("file_name"), fileName},
                         {QStringLiteral("content_type"), contentTypeOf(fileName, kind)},
                         {QStringLiteral("size_bytes"), qint64(r.body.size())},
                         {QStringLiteral("has_thumbnail"), false}};
  if (!kind.isEmpty()) attachment.insert(QStringLiteral("media_kind"), kind);
  for (const char* key : {"width", "height", "duration_ms"}) {
    bool ok = false;
    const qint64 v = r.queryValue(QLatin1String(key)).toLongLong(&ok);
    // An absent or unreadable number leaves the field out; a 0 in its place would claim a real
    // width or duration.
    if (ok) attachment.insert(QLatin1String(key), v);
  }
  const QString waveform = r.queryValue(QStringLiteral("waveform"));
  if (!waveform.isEmpty()) {
    QJsonArray levels;
    // Each part becomes one level, in order, and a part that is not a number becomes 0, so "3,
    // 7,x" gives [3, 7, 0] and the number of levels stays that of the parts.
    for (const QString& part : waveform.split(u',')) levels.append(part.trimmed().toLongLong());
    attachment.insert(QStringLiteral("waveform"), levels);
  }
  const qint64 seq = room.room.value(QStringLiteral("last_seq")).toInteger() + 1;
  QJsonObject m = makeMessage(room.room.value(QStringLiteral("id")).toString(), seq, user,
                              r.queryValue(QStringLiteral("caption")), isoNow());
  m.insert(QStringLiteral("attachment"), attachment);
  // The caption is the message body, so it also becomes the preview in the room's summary; without
  // one the preview is empty and the kind "file" tells what was sent.
  file(room, m, clientId, QStringLiteral("file"));
  s.state().insert(QStringLiteral("chat.uploads"), s.state().value(QStringLiteral("chat.uploads")).toInt() + 1);
  return Reply::json(m, 201);
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" over a file of `size` bytes; none when it does not fit.
std::optional<std::pair<qint64, qint64>> rangeOf(const QByteArray& header, qint64 size) {
  // A list of several ranges is not supported and gives none, which download answers with 416.
  if (!header.startsWith("bytes=") || header.contains(',')) return std::nullopt;
  const QByteArray bounds = header.mid(6).trimmed();
  const qsizetype dash = bounds.indexOf('-');
  if (dash < 0) return std::nullopt;
  const QByteArray a = bounds.left(dash);
  const QByteArray b = bounds.mid(dash + 1);
  // An empty side counts as read successfully and is marked by -1, so after the check below a
  // failed flag can only mean text that is not a number. A lone "-" has both sides empty and is
  // refused.
  bool okFirst = a.isEmpty();
  bool okLast = b.isEmpty();
  qint64 first = a.isEmpty() ? -1 : a.toLongLong(&okFirst);
  qint64 last = b.isEmpty() ? -1 : b.toLongLong(&okLast);
  if (!okFirst || !okLast || (a.isEmpty() && b.isEmpty())) return std::nullopt;
  if (a.isEmpty()) {  // the last n bytes
    if (last <= 0) return std::nullopt;
    // For 1000 bytes, "bytes=-200" gives 800 to 999. Asking for more than there is gives the whole
    // file, as the start stops at 0.
    first = std::max<qint64>(0, size - last);
    last = size - 1;
  } else if (b.isEmpty() || last >= size) {
    // An open or too distant end is pulled back to the last byte: for 1000 bytes both "bytes=900-"
    // and "bytes=900-5000" give 900 to 999.
    last = size - 1;
  }
  // Refuses a start at or past the end and a range that runs backwards. An empty file fails here
  // for every range, since even first = 0 is not below a size of 0.
  if (first < 0 || first >= size || last < first) return std::nullopt;
  return std::make_pair(first, last);
}

Reply download(ChatData& data, const Request& r) {
  const auto it = data.attachments.constFind(r.params.value(QStringLiteral("id")));
  if (it == data.attachments.constEnd())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-ATTACHMENT-NOT-FOUND"), QStringLiteral("No such file"));
  const QByteArray& bytes = *it;
  Reply reply;
  reply.headers.emplaceBack(QByteArray("Content-Type"), "application/octet-stream");
  reply.headers.emplaceBack(QByteArray("Accept-Ranges"), "bytes");
  const QByteArray range = r.header("range");
  if (range.isEmpty()) {
    reply.body = bytes;
    return reply;
  }
  const auto span = rangeOf(range, bytes.size());
  if (!span) {
    reply.status = 416;
    reply.headers.emplaceBack(QByteArray("Content-Range"), "bytes */" + QByteArray::number(bytes.size()));
    return reply;
  }
  reply.status = 206;
  // Both ends are inclusive, hence the + 1: 800 to 999 is 200 bytes.
  reply.body = bytes.mid(span->first, span->second - span->first + 1);
  reply.headers.emplaceBack(QByteArray("Content-Range"), "bytes " + QByteArray::number(span->first) + '-' +
                                                             QByteArray::number(span->second) + '/' +
                                                             QByteArray::number(bytes.size()));
  return reply;
}

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }

// Holds the function that sets up the chat on a server. The store is a shared pointer captured by
// the lambdas it installs, so it lives as long as any of them does.
const ModuleRegistry::Add kChat([](DevServer& server) {
  DevServer* s = &server;
  auto data = std::make_shared<ChatData>();
  auto reload = [s, data] { loadFrom(*data, s->fixtureData().value(QStringLiteral("chat")).toObject()); };
  server.addResetHook(reload);
  // The fixtures load after the handlers are installed: read them on first use.
  auto loaded = std::make_shared<bool>(false);
  // Handlers must reach the store through this function and not through data directly, or the
  // first request could find it empty. A reset before the first use does no harm: the fixture is
  // then simply read again.
  auto rooms = [data, loaded, reload]() -> ChatData& {
    if (!*loaded) {
      reload();
      *loaded = true;
    }
    return *data;
  };
  // From here on chatStoreOf finds this server's chat, which is how code outside this installer
  // shares the same rooms with the handlers below.
  chatStores().insert(s, rooms);
  kept::keepWhole<ChatData>(server, QStringLiteral("chat"), rooms);
  auto userOf = [](const Request& r) { return r.user; };
  // Runs `f` on the request's room, or answers 404.
  auto inRoom = [rooms](std::function<Reply(RoomData&, const Request&)> f) {
    return [rooms, f](const Request& r) {
      RoomData* room = rooms().find(r.params.value(QStringLiteral("room")));
      return room ? f(*room, r) : roomMissing();
    };
  };
  // The same for a member of the room only (the control routes act for anyone).
  auto forMember = [rooms](std::function<Reply(RoomData&, const Request&)> f) {
    return [rooms, f](const Request& r) {
      RoomData* room = rooms().find(r.params.value(QStringLiteral("room")));
      if (!room) return roomMissing();
      // The room is looked up first, so an unknown room answers 404 and a known one the caller
      // does not belong to answers 403. Handlers wrapped in this can rely on the caller having a
      // member entry.
      if (!isRoomMember(*room, r.user)) return forbidden();
      return f(*room, r);
    };
  };
  const QString base = QStringLiteral("/api/v1/chat/rooms");

  // State "chat.rooms.fail": the room list answers 503, as a server whose chat is down.
  server.addHandler(QStringLiteral("GET"), base, [rooms, userOf, s = &server](const Request& r) {
    if (s->state().value(QStringLiteral("chat.rooms.fail")).toBool())
      return Reply::problem(503, QStringLiteral("VELK-UNAVAILABLE"), QStringLiteral("Chat is unavailable"));
    int offset = 0, limit = 0;
    if (const auto bad = offsetPaging(r, offset, limit)) return *bad;
    const QString user = userOf(r);
    // Latest activity first, so that the first page is what a refresh of the head has to read.
    QList<std::pair<QDateTime, const RoomData*>> listed;
    for (const RoomData& room : rooms().rooms)
      if (listedFor(rooms(), room, user)) listed.append({activityOf(room), &room});
    // The stable sort keeps rooms with equal activity in their stored order. Otherwise two such
    // rooms could change places between requests, and a client paging by offset would see one
    // twice and miss the other.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QJsonArray items;
    for (qsizetype i = offset; i < listed.size() && i < qsizetype(offset) + limit; ++i)
      items.append(roomFor(*listed.at(i).second, user));
    // The cursor is the offset of the next page. With 120 rooms and a limit of 50 the first page
    // gives "o50" and the second "o100"; on the third, 150 is not below 120 and the cursor is
    // null.
    const qsizetype next = qsizetype(offset) + limit;
    return Reply::json(
        QJsonObject{{QStringLiteral("items"), items},
                    {QStringLiteral("next_cursor"), next < listed.size() ? QJsonValue(QStringLiteral("o%1").arg(next))
                                                                         : QJsonValue(QJsonValue::Null)}});
  });
  server.addHandler(
      QStringLiteral("GET"), base + QStringLiteral("/:room"), forMember([](RoomData& room, const Request& r) {
        return Reply::json(
            QJsonObject{{QStringLiteral("room"), roomFor(room, r.user)}, {QStringLiteral("members"), room.members}});
      }));
  server.addHandler(
      QStringLiteral("GET"), base + QStringLiteral("/:room/messages"),
      forMember([rooms, userOf](RoomData& room, const Request& r) { return page(rooms(), room, r, userOf(r)); }));
  // Control: a message from another member ({sender_user_id, body, parent_id?,
  // also_send_to_chat?}), and a room's history generated anew with `count` messages.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/messages"),
                           inRoom([](RoomData& room, const Request& r) {
                             // Builds and files the message by the same steps as a send, so seq,
                             // read mark and summary move alike, but the sender comes from the
                             // body and needs no right to post. It has no client id, so posting
                             // the same body twice makes two messages.
                             const QJsonObject body = r.json();
                             const QString sender = body.value(QStringLiteral("sender_user_id")).toString();
                             const QString text = body.value(QStringLiteral("body")).toString();
                             if (sender.isEmpty() || text.trimmed().isEmpty())
                               return badRequest(QStringLiteral("sender and body"));
                             const QString roomId = room.room.value(QStringLiteral("id")).toString();
                             const qint64 seq = room.room.value(QStringLiteral("last_seq")).toInteger() + 1;
                             QJsonObject m = makeMessage(roomId, seq, sender, text, isoNow());
                             if (body.value(QStringLiteral("parent_id")).isString()) {
                               m.insert(QStringLiteral("parent_id"), body.value(QStringLiteral("parent_id")));
                               if (body.value(QStringLiteral("also_send_to_chat")).toBool())
                                 m.insert(QStringLiteral("also_in_chat"), true);
                             }
                             file(room, m, {}, QStringLiteral("text"));
                             countReply(room, m);
                             return Reply::json(m);
                           }));
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/members"),
                           inRoom([](RoomData& room, const Request& r) {
                             QJsonObject member = r.json();
                             if (member.value(QStringLiteral("user_id")).toString().isEmpty())
                               return badRequest(QStringLiteral("no user_id"));
                             if (!member.contains(QStringLiteral("role")))
                               member.insert(QStringLiteral("role"), QStringLiteral("member"));
                             // The whole entry is replaced, so read mark, display name or absence
                             // are lost unless sent again. To change single fields, use the route
                             // that lays fields over a membership.
                             putMember(room, member);
                             return Reply::json(member);
                           }));
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/members/:user"),
                           [rooms](const Request& r) {
                             const QString user = r.params.value(QStringLiteral("user"));
                             const QJsonObject fields = r.json();
                             int changed = 0;
                             for (RoomData& room : rooms().rooms) {
                               // This is a copy of the entry; the changes reach the room only
                               // through putMember below.
                               std::optional<QJsonObject> member = memberOf(room, user);
                               if (!member) continue;
                               for (auto it = fields.begin(); it != fields.end(); ++it) {
                                 if (it.value().isNull())
                                   member->remove(it.key());
                                 else
                                   member->insert(it.key(), it.value());
                               }
                               putMember(room, *member);
                               // Counts the rooms the user belongs to, whether or not the fields
                               // changed anything there. A user in no room gets 0, not an error.
                               ++changed;
                             }
                             return Reply::json(QJsonObject{{QStringLiteral("rooms"), changed}});
                           });
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/history"),
      inRoom([](RoomData& room, const Request& r) {
        // A missing or non-numeric count reads as 0 and so empties the room.
        const qint64 count = r.json().value(QStringLiteral("count")).toInteger();
        if (count < 0 || count > 100000) return badRequest(QStringLiteral("bad count"));
        const QString roomId = room.room.value(QStringLiteral("id")).toString();
        const QDateTime end = QDateTime::currentDateTimeUtc();
        room.messages.clear();
        QStringList senders;
        for (const QJsonValue& m : room.members)
          senders.append(m.toObject().value(QStringLiteral("user_id")).toString());
        if (senders.isEmpty()) senders.append(QStringLiteral("u-ann"));
        // All members take turns here, the demo user included. Times count back in steps of 600
        // seconds: with count = 100, message 98 lies 20 minutes before now.
        for (qint64 seq = 1; seq <= count; ++seq)
          room.messages.append(makeMessage(roomId, seq, senders.at(int(seq % senders.size())),
                                           QStringLiteral("Message %1").arg(seq),
                                           end.addSecs((seq - count) * 600).toString(Qt::ISODate)));
        // Has to be set before markAllRead, which counts back from last_seq. The min covers short
        // histories: with a count of 2 both messages are unread and the mark is 0.
        room.room.insert(QStringLiteral("last_seq"), count);
        markAllRead(room, std::min<qint64>(3, count));
        return Reply::json(QJsonObject{{QStringLiteral("last_seq"), count}});
      }));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/messages"),
                    forMember([s, userOf](RoomData& room, const Request& r) { return send(*s, room, r, userOf(r)); }));
  server.addHandler(QStringLiteral("PATCH"), base + QStringLiteral("/:room/messages/:message"),
                    forMember([userOf](RoomData& room, const Request& r) {
                      QJsonObject* m = messageById(room, r.params.value(QStringLiteral("message")));
                      // A deleted message can no longer be edited and answers as if it were not
                      // there, although its entry is still in the list.
                      if (!m || m->contains(QStringLiteral("deleted_at"))) return messageMissing();
                      if (m->value(QStringLiteral("sender_user_id")).toString() != userOf(r))
                        return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-OWNER"), QStringLiteral("Not yours"));
                      // The stored version is checked before the new text is looked at or written.
                      // A write judged stale thus returns with the message untouched, and the
                      // version raised below makes other copies held by clients outdated.
                      if (const auto stale = staleWrite(r, m->value(QStringLiteral("version")).toInteger()))
                        return *stale;
                      const QJsonValue body = r.json().value(QStringLiteral("body"));
                      if (!body.isString() || body.toString().trimmed().isEmpty())
                        return badRequest(QStringLiteral("empty body"));
                      m->insert(QStringLiteral("body"), body);
                      m->insert(QStringLiteral("edited_at"), isoNow());
                      m->insert(QStringLiteral("version"), m->value(QStringLiteral("version")).toInteger() + 1);
                      return Reply::json(*m);
                    }));
  server.addHandler(QStringLiteral("DELETE"), base + QStringLiteral("/:room/messages/:message"),
                    forMember([s, rooms, userOf](RoomData& room, const Request& r) {
                      const QString user = userOf(r);
                      QJsonObject* m = messageById(room, r.params.value(QStringLiteral("message")));
                      if (!m) return messageMissing();
                      // The room's owners and admins delete anyone's message.
                      const std::optional<QJsonObject> member = memberOf(room, user);
                      const QString role = member ? member->value(QStringLiteral("role")).toString() : QString();
                      const bool moderator = role == u"owner" || role == u"admin";
                      if (m->value(QStringLiteral("sender_user_id")).toString() != user && !moderator)
                        return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-OWNER"), QStringLiteral("Not yours"));
                      // Checked after the right to delete, so someone who could not delete the
                      // message anyway gets 403 and only those who could learn of the hold.
                      if (room.room.value(QStringLiteral("legal_hold")).toBool())
                        return Reply::problem(409, QStringLiteral("VELK-CHAT-LEGAL-HOLD"),
                                              QStringLiteral("The room is under legal hold"));
                      // Deleting empties the body and marks the entry but leaves it in the list,
                      // so seq numbers keep no gap and replies still find their parent. A second
                      // delete gives the same answer without a new version, a new time or another
                      // event.
                      if (!m->contains(QStringLiteral("deleted_at"))) {
                        m->insert(QStringLiteral("body"), QString());
                        m->insert(QStringLiteral("deleted_at"), isoNow());
                        m->insert(QStringLiteral("version"), m->value(QStringLiteral("version")).toInteger() + 1);
                        s->publishEvent(QStringLiteral("chat.room_updated"),
                                        QJsonObject{{QStringLiteral("room_id"), room.room.value(QStringLiteral("id"))},
                                                    {QStringLiteral("change"), QStringLiteral("messages_changed")}},
                                        roomAudience(room));
                      }
                      return Reply::json(messageFor(rooms(), *m, user));
                    }));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/read"),
                    forMember([s, userOf](RoomData& room, const Request& r) {
                      const QJsonValue seq = r.json().value(QStringLiteral("seq"));
                      if (!seq.isDouble() || seq.toInteger() < 0) return badRequest(QStringLiteral("bad seq"));
                      // The answer is the mark as it stands afterwards, which can differ from the
                      // seq sent: above it if the member had read further, below it if the seq was
                      // past the room's last message.
                      const qint64 read = markReadAndAnnounce(*s, room, userOf(r), seq.toInteger());
                      return Reply::json(QJsonObject{{QStringLiteral("last_read_seq"), read}});
                    }));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/delivered"),
                    forMember([userOf](RoomData& room, const Request& r) {
                      const QJsonValue seq = r.json().value(QStringLiteral("seq"));
                      if (!seq.isDouble() || seq.toInteger() < 0) return badRequest(QStringLiteral("bad seq"));
                      return Reply::json(QJsonObject{
                          {QStringLiteral("delivered_seq"), markDelivered(room, userOf(r), seq.toInteger())}});
                    }));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/typing"),
                    forMember([](RoomData&, const Request&) {
                      // Nothing is stored; membership is the only thing checked.
                      return Reply::json(QJsonObject{{QStringLiteral("sent"), true}});
                    }));
  server.addHandler(
      QStringLiteral("PUT"), base + QStringLiteral("/:room/presence"),
      forMember([s, userOf](RoomData& room, const Request& r) {
        // Others viewing the room: state "chat.viewers" {room id: [user ids]}.
        QJsonArray viewing{userOf(r)};
        const QString id = room.room.value(QStringLiteral("id")).toString();
        for (const QString& u : s->state().value(QStringLiteral("chat.viewers")).toMap().value(id).toStringList())
          viewing.append(u);
        QJsonObject reply{{QStringLiteral("viewing"), viewing}};
        // A direct room's peer: state "chat.peer_presence" {user id: {online, last_seen_at}}.
        const QString peer = roomFor(room, userOf(r)).value(QStringLiteral("peer_user_id")).toString();
        const QVariantMap seen = s->state().value(QStringLiteral("chat.peer_presence")).toMap();
        if (room.room.value(QStringLiteral("kind")).toString() == u"direct" && seen.contains(peer)) {
          QJsonObject p = QJsonObject::fromVariantMap(seen.value(peer).toMap());
          p.insert(QStringLiteral("user_id"), peer);
          // A peer listed in the state without this field counts as offline, so the reply has a
          // definite value. A peer the state does not list at all gets no "peer" entry.
          if (!p.contains(QStringLiteral("online"))) p.insert(QStringLiteral("online"), false);
          reply.insert(QStringLiteral("peer"), p);
        }
        return Reply::json(reply);
      }));
  // Marks the route as taking raw bytes, because upload stores the body as the file itself and
  // does not read it as JSON.
  server.takesRawBody(QStringLiteral("POST"), base + QStringLiteral("/:room/attachments"));
  server.addHandler(QStringLiteral("POST"), base + QStringLiteral("/:room/attachments"),
                    forMember([s, rooms, userOf](RoomData& room, const Request& r) {
                      return upload(*s, rooms(), room, r, userOf(r));
                    }));
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/attachments/:id"),
                    [rooms](const Request& r) { return download(rooms(), r); });
  server.addHandler(QStringLiteral("DELETE"), base + QStringLiteral("/:room/presence"),
                    forMember([](RoomData&, const Request&) {
                      Reply reply;
                      // The PUT keeps no record of who is viewing, so there is nothing to take
                      // back here.
                      reply.status = 204;
                      return reply;
                    }));
});

}  // namespace

// For servers that have the chat handlers installed: the pointer is dereferenced without a check.
// Where the chat may be absent, call chatStoreOf and test for nullptr.
ChatData& chatStore(DevServer& server) { return *chatStoreOf(server); }

// Only builds the message; the room is unchanged until it is passed to fileMessage. Two messages
// made without filing the first would get the same seq and therefore the same id.
QJsonObject newMessage(const RoomData& room, const QString& sender, const QString& body) {
  const qint64 seq = room.room.value(QStringLiteral("last_seq")).toInteger() + 1;
  return makeMessage(room.room.value(QStringLiteral("id")).toString(), seq, sender, body, isoNow());
}

// Does the bookkeeping inside the room alone: list, client id, last_seq, the sender's read mark
// and the summary. Events and the counters in the state are left to the caller.
void fileMessage(RoomData& room, const QJsonObject& message, const QString& clientId, const QString& kind) {
  file(room, message, clientId, kind);
}

// Finds the same message as repeatOf but leaves "chat.repeats" as it is, and works on a const
// room. The result is a copy, so changing it does not touch the room.
std::optional<QJsonObject> messageByClientId(const RoomData& room, const QString& clientId) {
  if (clientId.isEmpty() || !room.byClientId.contains(clientId)) return std::nullopt;
  const QString id = room.byClientId.value(clientId);
  for (const QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("id")).toString() == id) return m;
  return std::nullopt;
}

// Gives other handlers the checks forMember makes. refusal is written only when the result is
// nullptr, so the caller must test the pointer first and return refusal when it is null.
RoomData* memberRoom(DevServer& server, const Request& r, Reply& refusal) {
  RoomData* room = chatStore(server).find(r.params.value(QStringLiteral("room")));
  if (!room) {
    refusal = roomMissing();
    return nullptr;
  }
  if (!isRoomMember(*room, r.user)) {
    refusal = forbidden();
    return nullptr;
  }
  return room;
}

bool isRoomMember(const RoomData& room, const QString& user) {
  for (const QJsonValue& m : room.members)
    if (m.toObject().value(QStringLiteral("user_id")).toString() == user) return true;
  return false;
}

// Returns a copy. Whoever changes it has to hand it back to putMember, or the change is lost.
std::optional<QJsonObject> memberOf(const RoomData& room, const QString& user) {
  for (const QJsonValue& m : room.members)
    if (m.toObject().value(QStringLiteral("user_id")).toString() == user) return m.toObject();
  return std::nullopt;
}

// Keeps one entry per user: an existing one is replaced at its place, so the order of members
// stays, and a new user goes to the end. Nothing is merged, so pass the complete entry.
void putMember(RoomData& room, const QJsonObject& member) {
  const QString user = member.value(QStringLiteral("user_id")).toString();
  for (qsizetype i = 0; i < room.members.size(); ++i) {
    if (room.members.at(i).toObject().value(QStringLiteral("user_id")).toString() == user) {
      room.members[i] = member;
      return;
    }
  }
  room.members.append(member);
}

qint64 markRead(RoomData& room, const QString& user, qint64 seq, bool* moved) {
  // Set first so that the caller gets a definite answer on the early return for a user who is not
  // a member.
  if (moved) *moved = false;
  std::optional<QJsonObject> member = memberOf(room, user);
  if (!member) return 0;
  const qint64 last = room.room.value(QStringLiteral("last_seq")).toInteger();
  // A member without a mark of their own starts from the room's my_last_read_seq, so the fixture
  // can give one mark for everybody.
  const qint64 before = member->value(QStringLiteral("last_read_seq"))
                            .toInteger(room.room.value(QStringLiteral("my_last_read_seq")).toInteger());
  // Forward only, and not past the last message. With last = 40 and before = 30, a seq of 35 gives
  // 35, 20 leaves 30, and 99 gives 40.
  const qint64 read = std::max(before, std::min(seq, last));
  // The mark is also written when it did not move but the member had none yet, so that from then
  // on it stands on the entry itself. That first write does not count as moved, and so no event
  // follows from it.
  if (read != before || !member->contains(QStringLiteral("last_read_seq"))) {
    member->insert(QStringLiteral("last_read_seq"), read);
    member->insert(QStringLiteral("read_at"), isoNow());
    putMember(room, *member);
  }
  if (moved) *moved = read != before;
  return read;
}

// The member's delivered mark only moves forward and never past the room's last message.
qint64 markDelivered(RoomData& room, const QString& user, qint64 seq) {
  std::optional<QJsonObject> member = memberOf(room, user);
  if (!member) return 0;
  const qint64 last = room.room.value(QStringLiteral("last_seq")).toInteger();
  // Without a mark of its own the entry starts at 0; there is no room-wide value to fall back on
  // as there is for reading.
  const qint64 before = member->value(QStringLiteral("delivered_seq")).toInteger();
  const qint64 delivered = std::max(before, std::min(seq, last));
  if (delivered != before || !member->contains(QStringLiteral("delivered_seq"))) {
    member->insert(QStringLiteral("delivered_seq"), delivered);
    putMember(room, *member);
  }
  return delivered;
}

QStringList roomAudience(const RoomData& room) {
  QStringList ids;
  for (const QJsonValue& v : room.members) ids.append(v.toObject().value(QStringLiteral("user_id")).toString());
  // An empty list would reach every socket; a user id that is never signed in reaches none.
  return ids.isEmpty() ? QStringList{QString()} : ids;
}

qint64 markReadAndAnnounce(const DevServer& server, RoomData& room, const QString& user, qint64 seq) {
  bool moved = false;
  const qint64 read = markRead(room, user, seq, &moved);
  // Only a mark that really advanced is announced. Clients may send the same seq again and again,
  // and each of these would otherwise wake every member for nothing.
  if (moved)
    server.publishEvent(QStringLiteral("chat.read_updated"),
                        QJsonObject{{QStringLiteral("room_id"), room.room.value(QStringLiteral("id"))},
                                    {QStringLiteral("user_id"), user},
                                    {QStringLiteral("last_read_seq"), read}},
                        roomAudience(room));
  return read;
}

// Sets the same mark for all members, and unlike markRead it may move marks back, as a newly made
// history needs. With last_seq 100 and 3 unread the mark is 97; more unread than there are
// messages gives 0.
void markAllRead(RoomData& room, qint64 unread) {
  const qint64 read = std::max<qint64>(0, room.room.value(QStringLiteral("last_seq")).toInteger() - unread);
  room.room.insert(QStringLiteral("my_last_read_seq"), read);
  for (qsizetype i = 0; i < room.members.size(); ++i) {
    QJsonObject member = room.members.at(i).toObject();
    member.insert(QStringLiteral("last_read_seq"), read);
    room.members[i] = member;
  }
}

// Builds the caller's view on a copy, in layers: the shared room, then the caller's own settings,
// then what follows from the member entry. Later layers replace earlier ones, so rights and unread
// count cannot be overridden by own settings when the entry determines them. The stored room is
// not changed.
QJsonObject roomFor(const RoomData& room, const QString& user) {
  QJsonObject o = room.room;
  const QJsonObject own = room.own.value(user);
  for (auto it = own.begin(); it != own.end(); ++it) o.insert(it.key(), it.value());
  const std::optional<QJsonObject> member = memberOf(room, user);
  // Someone who is not a member gets the room without role, rights or unread count worked out for
  // them.
  if (!member) return o;
  const QString role = member->value(QStringLiteral("role")).toString();
  const bool moderator = role == u"owner" || role == u"admin";
  if (!role.isEmpty()) {
    o.insert(QStringLiteral("my_role"), role);
    // A direct room has nobody to manage it, so even an owner gets false there.
    o.insert(QStringLiteral("can_manage"), moderator && o.value(QStringLiteral("kind")).toString() != u"direct");
  }
  // send and upload test this very field, so the right shown to the client and the right enforced
  // are the same. Other room types keep whatever can_post the room holds, or none.
  if (o.value(QStringLiteral("room_type")).toString() == u"announcement")
    o.insert(QStringLiteral("can_post"), moderator);
  const qint64 last = o.value(QStringLiteral("last_seq")).toInteger();
  // The min covers a mark that is ahead of the room, which would otherwise be shown past its last
  // message. With last = 42 and a mark of 40, unread is 2.
  const qint64 read = std::min(last, member->value(QStringLiteral("last_read_seq"))
                                         .toInteger(o.value(QStringLiteral("my_last_read_seq")).toInteger()));
  o.insert(QStringLiteral("my_last_read_seq"), read);
  o.insert(QStringLiteral("unread"), std::max<qint64>(0, last - read));
  // A direct room's stored peer sees the room from the other side.
  if (o.value(QStringLiteral("kind")).toString() == u"direct" &&
      o.value(QStringLiteral("peer_user_id")).toString() == user) {
    // The first member who is not the caller becomes the peer, and the room takes that member's
    // display name, or the user id if there is none. The other side already fits the stored values
    // and skips this.
    for (const QJsonValue& v : room.members) {
      const QJsonObject other = v.toObject();
      const QString id = other.value(QStringLiteral("user_id")).toString();
      if (id == user) continue;
      o.insert(QStringLiteral("peer_user_id"), id);
      o.insert(QStringLiteral("name"), other.value(QStringLiteral("display_name")).toString(id));
      break;
    }
  }
  QJsonObject lastMessage = o.value(QStringLiteral("last_message")).toObject();
  const QString lastId = lastMessage.value(QStringLiteral("id")).toString();
  // Searched from the end, where the last message normally is. Without a stored id the loop does
  // not run, and if the message is not found the summary goes out as stored.
  for (auto it = room.messages.crbegin(); !lastId.isEmpty() && it != room.messages.crend(); ++it) {
    if (it->value(QStringLiteral("id")).toString() != lastId) continue;
    // The stored direction is the sender's; here it is worked out again for the caller, so the
    // same message is "out" for its sender and "in" for everyone else.
    const bool mine = it->value(QStringLiteral("sender_user_id")).toString() == user;
    lastMessage.insert(QStringLiteral("direction"), mine ? QStringLiteral("out") : QStringLiteral("in"));
    o.insert(QStringLiteral("last_message"), lastMessage);
    break;
  }
  return o;
}

}  // namespace tarn::devserver
