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
// Rooms, their administration and joining: chat_room_manage.cpp; forwarding, search and the
// caller's own lists: chat_across_rooms.cpp.
// Realtime: a change of messages sends chat.room_updated {room_id, change: "messages_changed"}
// to the room's members (saving and hiding: to the caller only); a change of the caller's own
// view of a room sends chat.room_updated with change "prefs", "deleted" or "left" to the caller;
// clearing the history moves the caller's read mark to the end (chat.read_updated, as a read does).
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_routes.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

#include <algorithm>

#include <functional>

namespace tarn::devserver {

// Hiding is per user: `hide` adds the user to the message's entry, and the message itself stays in
// the room for everyone else. A message without an entry reads as an empty set, so the answer is
// false and the lookup adds nothing to the store.
bool hiddenFrom(const ChatData& data, const QString& messageId, const QString& user) {
  return data.hiddenFor.value(messageId).contains(user);
}

// Membership and listing are separate: `clear` with delete_chat puts the room id in the user's
// goneFor set but leaves the user in the member list. Such a room is no longer listed, though the
// user still counts as a member for every other check.
bool listedFor(const ChatData& data, const RoomData& room, const QString& user) {
  return isRoomMember(room, user) &&
         !data.goneFor.value(user).contains(room.room.value(QStringLiteral("id")).toString());
}

namespace {

// Turns the stored emoji-to-users map into the answer's items. Items come in the map's key order,
// not in the order of reacting. With one emoji used by ann and bob, ann gets count 2 and mine
// true, while carol gets count 2 and mine false.
QJsonArray reactionItems(const ChatData& data, const QString& messageId, const QString& user) {
  QJsonArray items;
  const QMap<QString, QStringList> byEmoji = data.reactions.value(messageId);
  for (auto it = byEmoji.constBegin(); it != byEmoji.constEnd(); ++it) {
    // An emoji whose list is empty is left out, so a count of 0 is never shown.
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
  // Votes live outside the message, keyed by poll id and then user id, each user with a list of
  // option indexes. If ann holds [0, 2] and bob [0], option 0 shows 2 votes, option 2 shows 1, and
  // the poll shows 2 voters.
  const QMap<QString, QList<qint64>> votes = data.pollVotes.value(poll.value(QStringLiteral("id")).toString());
  const bool anonymous = poll.value(QStringLiteral("anonymous")).toBool();
  QJsonArray options;
  for (const QJsonValue& v : poll.value(QStringLiteral("options")).toArray()) {
    QJsonObject o = v.toObject();
    // Votes are matched by the index stored in the option, not by its text or its place in this
    // loop, so a stored index must not change once votes refer to it.
    const qint64 index = o.value(QStringLiteral("index")).toInteger();
    QJsonArray voters;
    qint64 count = 0;
    for (auto it = votes.constBegin(); it != votes.constEnd(); ++it) {
      // A user with several choices counts once under each of them, so on a multiple-choice poll
      // the option counts can add up to more than the number of voters.
      if (!it->contains(index)) continue;
      ++count;
      // Only the ids are withheld on an anonymous poll; the count above has already been taken,
      // and `voters` stays an empty array rather than going missing.
      if (!anonymous) voters.append(it.key());
    }
    o.insert(QStringLiteral("votes"), count);
    o.insert(QStringLiteral("voters"), voters);
    options.append(o);
  }
  // Filled in for anonymous polls too, since it shows the caller nothing but the caller's own
  // choice. It is empty for someone who has not voted.
  QJsonArray mine;
  for (qint64 i : votes.value(user)) mine.append(i);
  // The stored poll is copied and the copy changed: the result depends on who asks, so it must not
  // be written back to the message.
  QJsonObject out = poll;
  out.insert(QStringLiteral("options"), options);
  out.insert(QStringLiteral("my_votes"), mine);
  // This `voters` is a number, unlike the arrays of the same name inside the options. It counts
  // people because `votePoll` removes the entry of a user who chooses nothing.
  out.insert(QStringLiteral("voters"), qint64(votes.size()));
  return out;
}

// Works out the thread state on each call instead of storing a counter per user. With a read mark
// of 5 and replies at seq 4, 6 (the user's own) and 7, unread is 1: only 7 is both later than the
// mark and by someone else.
QJsonObject threadFor(const ChatData& data, const QJsonObject& root, const QString& user) {
  const QString id = root.value(QStringLiteral("id")).toString();
  // A user who has never read the thread has mark 0, so every reply by others with a positive seq
  // counts as unread.
  const qint64 read = data.threadRead.value(id).value(user);
  // New to the user: the replies of others after the user's read mark (one's own never are).
  qint64 unread = 0;
  // The caller passes only the root, so its room is found through the room_id the message carries.
  // If no room has that id, unread stays 0.
  const QString roomId = root.value(QStringLiteral("room_id")).toString();
  for (const RoomData& room : data.rooms) {
    if (room.room.value(QStringLiteral("id")).toString() != roomId) continue;
    for (const QJsonObject& m : room.messages)
      if (m.value(QStringLiteral("parent_id")).toString() == id &&
          m.value(QStringLiteral("sender_user_id")).toString() != user &&
          m.value(QStringLiteral("seq")).toInteger() > read)
        ++unread;
  }
  // The version is the root message's own, the same one `follow` compares If-Match with, so a
  // client can send back what it was shown here.
  return QJsonObject{{QStringLiteral("following"), data.followers.value(id).contains(user)},
                     {QStringLiteral("last_read_seq"), read},
                     {QStringLiteral("unread"), unread},
                     {QStringLiteral("version"), root.value(QStringLiteral("version"))}};
}

// Keeps the root in step with a new reply. The loop takes each message by reference, so the stored
// root itself changes. The higher version makes an If-Match taken before the reply out of date.
void noteReply(ChatData& data, RoomData& room, const QString& rootId, const QString& sender) {
  for (QJsonObject& m : room.messages) {
    if (m.value(QStringLiteral("id")).toString() != rootId) continue;
    m.insert(QStringLiteral("reply_count"), m.value(QStringLiteral("reply_count")).toInteger() + 1);
    m.insert(QStringLiteral("version"), m.value(QStringLiteral("version")).toInteger() + 1);
  }
  // Replying follows the thread. It is a set, so further replies by the same sender change nothing
  // here.
  data.followers[rootId].insert(sender);
}

// Builds the message for one reader from the shared stored copy plus the per-user data held beside
// it: thread state, reactions, star and votes. Send messages to clients through this function; the
// stored object has none of the reader's own values.
QJsonObject messageFor(const ChatData& data, const QJsonObject& message, const QString& user) {
  const QString id = message.value(QStringLiteral("id")).toString();
  QJsonObject out = message;
  // Either condition is enough: a message with followers but no replies yet still shows its thread
  // state.
  if (message.value(QStringLiteral("reply_count")).toInteger() > 0 || data.followers.contains(id))
    out.insert(QStringLiteral("thread"), threadFor(data, message, user));
  out.insert(QStringLiteral("reactions"), reactionItems(data, id, user));
  // The field is added only when true, so a message the user has not starred has no `starred` at
  // all rather than false.
  if (data.starredBy.value(id).contains(user)) out.insert(QStringLiteral("starred"), true);
  // Replaces the stored poll with the reader's view, which is also what keeps the votes and the
  // anonymity rule in one place, `pollFor`.
  if (message.value(QStringLiteral("poll")).isObject())
    out.insert(QStringLiteral("poll"), pollFor(data, message.value(QStringLiteral("poll")).toObject(), user));
  return out;
}

namespace {

// Adding and removing share one path, and both can be repeated: a second add or a removal of
// nothing answers with the current items and sends no event.
Reply reaction(Call& c, QJsonObject& m, bool add) {
  // The emoji comes from the JSON body when adding but from the query when removing.
  const QString emoji =
      add ? c.request.json().value(QStringLiteral("emoji")).toString() : c.request.queryValue(QStringLiteral("emoji"));
  if (emoji.isEmpty() || emoji.size() > 32) return badRequest(QStringLiteral("bad emoji"));
  const QString id = m.value(QStringLiteral("id")).toString();
  // The lookup creates the entry if it is missing, even for a removal. The clean-up below takes it
  // out again when no user is left in it.
  QStringList& users = c.data.reactions[id][emoji];
  const bool had = users.contains(c.user);
  if (add && !had) users.append(c.user);
  if (!add && had) users.removeAll(c.user);
  // This destroys the list that `users` refers to, so `users` must not be touched after this line.
  if (users.isEmpty()) c.data.reactions[id].remove(emoji);
  // True exactly when something changed: an add by someone who had not reacted, or a removal by
  // someone who had. In the other two cases the members need no refresh.
  if (add != had) messagesChanged(c.server, c.room);
  return Reply::json(QJsonObject{{QStringLiteral("items"), reactionItems(c.data, id, c.user)}});
}

// Pages through the users of one emoji in the order they reacted; the cursor is the offset of the
// next user, as text. With 120 users and the default limit of 50, the pages start at 0, 50 and
// 100, and the last one has 20 items and a null next_cursor. An emoji nobody used gives an empty
// list, not an error.
Reply reactors(Call& c, QJsonObject& m) {
  const QString emoji = c.request.queryValue(QStringLiteral("emoji"));
  bool ok = true;
  const QString limitText = c.request.queryValue(QStringLiteral("limit"));
  const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
  const QString cursorText = c.request.queryValue(QStringLiteral("cursor"));
  bool cursorOk = true;
  const int from = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
  // The two flags start as true and are only set by a conversion, so leaving out a parameter is
  // fine while text that is not a number is refused.
  if (!ok || !cursorOk || limit < 1 || limit > 200 || from < 0)
    return badRequest(QStringLiteral("bad limit or cursor"));
  const QStringList users = c.data.reactions.value(m.value(QStringLiteral("id")).toString()).value(emoji);
  QJsonArray items;
  for (qsizetype i = from; i < users.size() && i < from + limit; ++i) {
    // Someone who reacted and then left the room is still in the list but has no member record, so
    // the user id stands in for the display name.
    const std::optional<QJsonObject> member = memberOf(c.room, users.at(i));
    items.append(QJsonObject{{QStringLiteral("user_id"), users.at(i)},
                             {QStringLiteral("display_name"),
                              member ? member->value(QStringLiteral("display_name")).toString() : users.at(i)}});
  }
  // Null marks the last page. The comparison is strict: 100 users read from offset 50 with limit
  // 50 end there, with no empty page after them.
  const QJsonValue next = from + limit < users.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
  return Reply::json(QJsonObject{
      {QStringLiteral("emoji"), emoji}, {QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
}

Reply star(Call& c, QJsonObject& m, bool on) {
  // The check comes before the set is touched, so a refused write leaves the star as it was.
  if (const auto stale = staleWrite(c.request, versionOf(m))) return *stale;
  QSet<QString>& users = c.data.starredBy[m.value(QStringLiteral("id")).toString()];
  if (on)
    users.insert(c.user);
  else
    users.remove(c.user);
  // A star is private, so only the caller is told; the other members have nothing to refresh.
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("messages_changed"));
  return Reply::json(QJsonObject{{QStringLiteral("starred"), on}, {QStringLiteral("version"), ++c.data.starVersion}});
}

// Leaves the message, its version and the other members' view alone. Hiding it twice has the same
// result as hiding it once.
Reply hide(Call& c, QJsonObject& m) {
  c.data.hiddenFor[m.value(QStringLiteral("id")).toString()].insert(c.user);
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("messages_changed"));
  return noContent();
}

// The order is that of the stored list, which `pin` keeps newest first by putting new pins at the
// front.
QJsonObject pinList(const RoomData& room) {
  QJsonArray items;
  for (const QJsonObject& p : room.pins) items.append(p);
  return QJsonObject{{QStringLiteral("items"), items}};
}

// In a direct room either side may pin; in any other kind of room it takes an admin. Both pin
// routes rely on this one rule.
bool maySetPins(const RoomData& room, const QString& user) {
  return room.room.value(QStringLiteral("kind")).toString() == u"direct" || isAdmin(room, user);
}

// Both directions answer with the whole list after the change, so the client need not ask for it
// again.
Reply pin(Call& c, bool on) {
  if (!maySetPins(c.room, c.user)) return notAdmin();
  const QString id = c.request.params.value(QStringLiteral("message"));
  // The message is looked up here because the pin routes are registered with `inRoom`, which hands
  // over the room only. A message marked deleted counts as unknown.
  QJsonObject* m = messageIn(c.room, id);
  if (!m || m->contains(QStringLiteral("deleted_at")))
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such message"));
  const qsizetype before = c.room.pins.size();
  // The old pin is dropped in both directions. For an add this prevents a second entry and moves
  // the message to the front: pinning B when the list is A, B gives B, A.
  c.room.pins.removeIf([&](const QJsonObject& p) { return p.value(QStringLiteral("message_id")).toString() == id; });
  if (on)
    c.room.pins.prepend(QJsonObject{{QStringLiteral("message_id"), id},
                                    {QStringLiteral("pinned_at"), isoNow()},
                                    {QStringLiteral("pinned_by"), c.user}});
  // An add always changes something, at least the time and the order. Removing a pin that was not
  // there leaves the size as it was, so the room's version stays and no event goes out.
  if (on || c.room.pins.size() != before) {
    // The room's single pinned_message_id follows the newest pin. When the newest is removed the
    // next one takes its place, and an empty list makes it null.
    c.room.room.insert(QStringLiteral("pinned_message_id"),
                       c.room.pins.isEmpty() ? QJsonValue() : c.room.pins.first().value(QStringLiteral("message_id")));
    c.room.room.insert(QStringLiteral("version"), c.room.room.value(QStringLiteral("version")).toInteger() + 1);
    messagesChanged(c.server, c.room);
  }
  return Reply::json(pinList(c.room));
}

Reply legacyPin(Call& c, bool on) {
  // If-Match is compared with the room's version here, not with a message's. This comes before the
  // admin check, so an outdated caller hears of that first.
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  if (!maySetPins(c.room, c.user)) return notAdmin();
  // A default QJsonValue is null, which is what the DELETE route stores and returns to say that
  // nothing is pinned.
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

// Reads both answers from each member's last_read_seq alone. For seq 10, a member whose mark is 12
// shows as read and delivered, and one at 9 as neither.
Reply receipts(Call& c) {
  bool ok = false;
  // A missing seq is empty text, which fails to convert, so the parameter is required.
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

Reply prefs(Call& c) {
  const QJsonObject body = c.request.json();
  // The result has two layers: the outer one is empty when the value is malformed, the inner one
  // when the flag is to stay unchanged. Hence `!pinned` refuses, `*pinned` asks whether to write,
  // and `**pinned` is the value.
  const auto pinned = flag(body, "pinned");
  const auto archived = flag(body, "archived");
  if (!pinned || !archived) return badRequest(QStringLiteral("bad flags"));
  // This entry holds the caller's own settings for the room, kept apart from the shared room
  // object, so no other member sees the change.
  QJsonObject& room = c.room.own[c.user];
  // The state is stored as a time: set when the flag is true, null when it is false. Sending true
  // again renews the time.
  if (*pinned) room.insert(QStringLiteral("my_pinned_at"), **pinned ? QJsonValue(isoNow()) : QJsonValue());
  if (*archived) room.insert(QStringLiteral("my_archived_at"), **archived ? QJsonValue(isoNow()) : QJsonValue());
  if (*pinned || *archived) ownViewChanged(c.server, c.room, c.user, QStringLiteral("prefs"));
  return Reply::json(roomFor(c.room, c.user));
}

// `muted` must be present as a boolean, while mentions_notify may be left out to keep its setting.
// The checks come before the first write, so a refused request changes nothing.
Reply mute(Call& c) {
  const QJsonObject body = c.request.json();
  const QJsonValue muted = body.value(QStringLiteral("muted"));
  const auto mentions = flag(body, "mentions_notify");
  if (!muted.isBool() || !mentions) return badRequest(QStringLiteral("bad mute"));
  QJsonValue until = body.value(QStringLiteral("until"));
  // Null or missing is fine. A value that is not a string turns into empty text, which is no valid
  // date, and is refused with the malformed ones.
  if (!until.isNull() && !until.isUndefined() && !QDateTime::fromString(until.toString(), Qt::ISODateWithMs).isValid())
    return badRequest(QStringLiteral("bad until"));
  // A duration ends the mute that long from now; "always" and a bare mute never end.
  const QString duration = body.value(QStringLiteral("duration")).toString();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // A duration replaces an `until` sent along with it. At 10:00 UTC, "8h" stores 18:00 UTC of the
  // same day.
  if (duration == u"8h") until = now.addSecs(8 * 3600).toString(Qt::ISODateWithMs);
  if (duration == u"1w") until = now.addDays(7).toString(Qt::ISODateWithMs);
  QJsonObject& room = c.room.own[c.user];
  room.insert(QStringLiteral("my_muted"), muted.toBool());
  // Unmuting clears the end time even if the request named one, so an end time is stored only
  // together with a running mute. Null under a mute means no end.
  room.insert(QStringLiteral("my_muted_until"), muted.toBool() && until.isString() ? until : QJsonValue());
  if (*mentions) room.insert(QStringLiteral("my_mentions_notify"), **mentions);
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("prefs"));
  return Reply::json(roomFor(c.room, c.user));
}

// Clears for the caller alone: the messages stay in the room, and only a mark in the caller's own
// settings says up to where they are cleared. Messages with a higher seq, sent later, are not
// covered by it.
Reply clear(Call& c) {
  const QJsonValue deleteChat = c.request.json().value(QStringLiteral("delete_chat"));
  if (!deleteChat.isBool()) return badRequest(QStringLiteral("bad delete_chat"));
  // Taken once, so that the cleared mark, the read mark and the answer all name the same position.
  const qint64 last = c.room.room.value(QStringLiteral("last_seq")).toInteger();
  QJsonObject& own = c.room.own[c.user];
  own.insert(QStringLiteral("my_cleared_seq"), last);
  own.insert(QStringLiteral("my_mention_unread"), 0);
  // Without this the cleared messages could still count as unread for the caller.
  markReadAndAnnounce(c.server, c.room, c.user, last);
  if (deleteChat.toBool()) {
    // This is the set `listedFor` checks. The caller remains a member, so access to the room is
    // not lost.
    c.data.goneFor[c.user].insert(idOf(c.room));
    ownViewChanged(c.server, c.room, c.user, QStringLiteral("deleted"));
  } else {
    ownViewChanged(c.server, c.room, c.user, QStringLiteral("prefs"));
  }
  return Reply::json(QJsonObject{{QStringLiteral("cleared_seq"), last}});
}

// One route for leaving and removing. The target equal to the caller means leaving, which needs no
// admin right.
Reply removeMember(Call& c) {
  const QString target = c.request.params.value(QStringLiteral("user"));
  if (target.isEmpty()) return badRequest(QStringLiteral("no user"));
  // The right is checked before the target's membership, so an ordinary member gets 403 for
  // someone else's id whether or not that person is in the room.
  if (target != c.user && !isAdmin(c.room, c.user)) return notAdmin();
  if (!isRoomMember(c.room, target))
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MEMBER-NOT-FOUND"), QStringLiteral("Not a member"));
  // The list is rebuilt without the target, and member_count is then taken from the new list so
  // the two cannot drift apart.
  QJsonArray kept;
  for (const QJsonValue& m : c.room.members)
    if (m.toObject().value(QStringLiteral("user_id")).toString() != target) kept.append(m);
  // Must be read before the members are replaced: it is the list of people to tell, from which the
  // target is then taken out.
  const QStringList before = memberIds(c.room);
  c.room.members = kept;
  c.room.room.insert(QStringLiteral("member_count"), kept.size());
  // The target is no longer in the member list and so is told separately, with "left", while those
  // who remain get "members".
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
  // Comes before any validation so that a repeated request gets the first message back with the
  // default status rather than 201, and no second poll is made.
  if (const std::optional<QJsonObject> earlier = messageByClientId(c.room, clientId))
    return Reply::json(messageFor(c.data, *earlier, c.user));
  const QString question = body.value(QStringLiteral("question")).toString().trimmed();
  QJsonArray options;
  QSet<QString> seen;
  // Texts are compared after trimming, so "Yes" and " Yes " count as repeated while "Yes" and
  // "yes" do not. One bad option refuses the whole poll.
  for (const QJsonValue& v : body.value(QStringLiteral("options")).toArray()) {
    const QString text = v.toString().trimmed();
    if (text.isEmpty() || text.size() > 100 || seen.contains(text))
      return pollProblem(422, "VELK-CHAT-POLL-INVALID", "bad option");
    seen.insert(text);
    // The size is read before the append, so the indexes run 0, 1, 2 in the order given. Votes
    // refer to these numbers.
    options.append(QJsonObject{{QStringLiteral("index"), options.size()}, {QStringLiteral("text"), text}});
  }
  // A missing or non-array `options` arrives here as an empty list and is refused by the lower
  // bound.
  if (question.isEmpty() || options.size() < 2 || options.size() > 10)
    return pollProblem(422, "VELK-CHAT-POLL-INVALID", "a question and 2 to 10 options");
  const QJsonValue closesAt = body.value(QStringLiteral("closes_at"));
  // The question doubles as the text of the message. The poll is added to this local copy first
  // and filed afterwards, so the room never holds the message without its poll.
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
  // Filed with the client id, which is what lets the check at the top find this message when the
  // request is repeated.
  fileMessage(c.room, m, clientId, QStringLiteral("poll"));
  // Goes to every member, the sender included, and carries only the position; the poll differs
  // from reader to reader, so it is not part of the event.
  c.server.publishEvent(QStringLiteral("chat.message_created"),
                        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)},
                                    {QStringLiteral("sender_user_id"), c.user},
                                    {QStringLiteral("seq"), m.value(QStringLiteral("seq"))}},
                        memberIds(c.room));
  return Reply::json(messageFor(c.data, m, c.user), 201);
}

// Returns a pointer into the room's own list so that callers can change the message in place. It
// holds only as long as no message is added to or removed from that list.
QJsonObject* pollMessage(RoomData& room, const QString& pollId) {
  for (QJsonObject& m : room.messages)
    if (m.value(QStringLiteral("poll")).toObject().value(QStringLiteral("id")).toString() == pollId) return &m;
  return nullptr;
}

// Replaces the caller's earlier choice as a whole rather than adding to it. An empty list
// withdraws the vote. Every check is done before the first write.
Reply votePoll(Call& c) {
  // Checked first, so a request without the header gets its answer even when the poll does not
  // exist.
  if (c.request.header("if-match").isEmpty()) return preconditionRequired();
  const QString pollId = c.request.params.value(QStringLiteral("poll"));
  QJsonObject* m = pollMessage(c.room, pollId);
  if (!m) return pollProblem(404, "VELK-CHAT-POLL-NOT-FOUND", "No such poll");
  // The version compared is that of the message carrying the poll, so a vote on a poll closed in
  // the meantime is stopped here already if the client's version is from before the closing.
  if (const auto stale = staleWrite(c.request, versionOf(*m))) return *stale;
  QJsonObject poll = m->value(QStringLiteral("poll")).toObject();
  if (poll.value(QStringLiteral("closed")).toBool()) return pollProblem(409, "VELK-CHAT-POLL-CLOSED", "closed");
  const qint64 count = poll.value(QStringLiteral("options")).toArray().size();
  QList<qint64> chosen;
  for (const QJsonValue& v : c.request.json().value(QStringLiteral("options")).toArray()) {
    // A fraction such as 1.5 has no integer value and becomes -1, which the range check refuses.
    // With 3 options the valid indexes are 0 to 2. Naming one twice is an error, not a single
    // vote.
    const qint64 i = v.toInteger(-1);
    if (!v.isDouble() || i < 0 || i >= count || chosen.contains(i))
      return pollProblem(422, "VELK-CHAT-POLL-INVALID", "bad option index");
    chosen.append(i);
  }
  if (chosen.size() > 1 && !poll.value(QStringLiteral("multiple")).toBool())
    return pollProblem(422, "VELK-CHAT-POLL-INVALID", "one option only");
  // Stores the choice in option order whatever order was sent: [2, 0] is kept and shown as [0, 2].
  std::sort(chosen.begin(), chosen.end());
  QMap<QString, QList<qint64>>& votes = c.data.pollVotes[pollId];
  // Removing the entry rather than storing an empty list matters to `pollFor`, which takes the
  // number of entries as the number of voters.
  if (chosen.isEmpty())
    votes.remove(c.user);
  else
    votes.insert(c.user, chosen);
  poll.insert(QStringLiteral("my_votes_version"), poll.value(QStringLiteral("my_votes_version")).toInteger() + 1);
  // `poll` is a copy taken out of the message, so the change counts only once it is put back.
  m->insert(QStringLiteral("poll"), poll);
  messagesChanged(c.server, c.room);
  return Reply::json(pollFor(c.data, poll, c.user));
}

// Needs no If-Match. The votes are left alone, so a closed poll still shows its results.
Reply closePoll(Call& c) {
  QJsonObject* m = pollMessage(c.room, c.request.params.value(QStringLiteral("poll")));
  if (!m) return pollProblem(404, "VELK-CHAT-POLL-NOT-FOUND", "No such poll");
  QJsonObject poll = m->value(QStringLiteral("poll")).toObject();
  if (poll.value(QStringLiteral("created_by")).toString() != c.user && !isAdmin(c.room, c.user)) return notAdmin();
  poll.insert(QStringLiteral("closed"), true);
  m->insert(QStringLiteral("poll"), poll);
  // Raising the message's version makes a vote prepared before the closing out of date.
  m->insert(QStringLiteral("version"), m->value(QStringLiteral("version")).toInteger() + 1);
  messagesChanged(c.server, c.room);
  return Reply::json(pollFor(c.data, poll, c.user));
}

// The task systems the server knows: state "chat.task_providers" (a comma-separated list),
// "jira" and "crm" by default.
Reply createTask(Call& c, QJsonObject& m) {
  const QJsonObject body = c.request.json();
  // A missing provider or one that is not a string becomes empty text. The comparison is exact, so
  // "Jira" does not match "jira".
  const QString provider = body.value(QStringLiteral("provider")).toString();
  const QStringList known =
      c.server.state().value(QStringLiteral("chat.task_providers"), QStringLiteral("jira,crm")).toString().split(u',');
  if (!known.contains(provider)) return pollProblem(422, "VELK-CHAT-TASK-UNAVAILABLE", "no such task system");
  const QJsonValue title = body.value(QStringLiteral("title"));
  // The counter is shared with polls and reminders, so numbers do not repeat among them. With
  // nextId at 7 the id is "task-7", and the reference below, which reads the counter after it has
  // moved, is "JIRA-8".
  const QString id = QStringLiteral("task-%1").arg(c.data.nextId++);
  const QJsonObject task{
      {QStringLiteral("id"), id},
      {QStringLiteral("provider"), provider},
      {QStringLiteral("title"), title.isString() ? title.toString() : QStringLiteral("Task from chat")},
      {QStringLiteral("external_ref"), provider.toUpper() + QStringLiteral("-%1").arg(c.data.nextId)},
      {QStringLiteral("created_at"), isoNow()},
      {QStringLiteral("created_by"), c.user},
      {QStringLiteral("url"), QJsonValue()}};
  // A QJsonArray taken from an object is a copy, so it is extended and inserted again. A message
  // without tasks starts from an empty array.
  QJsonArray tasks = m.value(QStringLiteral("tasks")).toArray();
  tasks.append(task);
  m.insert(QStringLiteral("tasks"), tasks);
  m.insert(QStringLiteral("version"), m.value(QStringLiteral("version")).toInteger() + 1);
  messagesChanged(c.server, c.room);
  return Reply::json(task, 201);
}

// Works out one due time from either form of input. An invalid QDateTime stands for every refusal,
// so a single check below covers them all.
Reply remind(Call& c, QJsonObject& m) {
  const QJsonObject body = c.request.json();
  const QJsonValue at = body.value(QStringLiteral("at"));
  const QJsonValue minutes = body.value(QStringLiteral("in_minutes"));
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QDateTime due;
  // Each branch demands that the other field be null or missing. With both or neither given no
  // branch applies and `due` stays invalid. For in_minutes, 15 means 900 seconds from now, while 0
  // or a negative number is refused.
  if (at.isString() && (minutes.isNull() || minutes.isUndefined()))
    due = QDateTime::fromString(at.toString(), Qt::ISODateWithMs);
  else if (minutes.isDouble() && (at.isNull() || at.isUndefined()) && minutes.toInteger() > 0)
    due = now.addSecs(minutes.toInteger() * 60);
  // The present moment itself does not count as the future.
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
  // Replies the caller has hidden are left out of the list.
  for (const QJsonObject& m : c.room.messages)
    if (m.value(QStringLiteral("parent_id")).toString() == id &&
        !hiddenFrom(c.data, m.value(QStringLiteral("id")).toString(), c.user))
      items.append(messageFor(c.data, m, c.user));
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
}

// Null when the room has no such message; `threadRead` and `follow` turn that into a 404.
QJsonObject* rootOf(Call& c) { return messageIn(c.room, c.request.params.value(QStringLiteral("root"))); }

Reply threadRead(Call& c) {
  QJsonObject* root = rootOf(c);
  if (!root)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-MESSAGE-NOT-FOUND"), QStringLiteral("No such thread"));
  const QString id = root->value(QStringLiteral("id")).toString();
  // The mark becomes the highest seq among the replies, or 0 if there are none. The state returned
  // is computed from the new mark, so it shows 0 unread.
  qint64 last = 0;
  for (const QJsonObject& m : c.room.messages)
    if (m.value(QStringLiteral("parent_id")).toString() == id)
      last = std::max(last, m.value(QStringLiteral("seq")).toInteger());
  c.data.threadRead[id].insert(c.user, last);
  return Reply::json(threadFor(c.data, *root, c.user));
}

// Following and unfollowing can be repeated without further effect, and both answer with the state
// after the change. The message's version is not raised, so the same If-Match works for the next
// call.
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

// Constructing this object at program start hands the function to the registry, so the routes need
// no call from elsewhere. The function only registers; the work is done in the handlers above.
const ModuleRegistry::Add kChatActions([](DevServer& server) {
  // The handlers run long after this function has returned and keep the pointer, so the server
  // must outlive them.
  DevServer* s = &server;
  const QString room = QStringLiteral("/api/v1/chat/rooms/:room");
  // Belongs to no room, so it is registered without `inRoom` or `onMessage`. The list is read at
  // each request, and empty parts are dropped: "jira,,crm" gives two providers.
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/task-providers"), [s](const Request&) {
    const QStringList known = s->state()
                                  .value(QStringLiteral("chat.task_providers"), QStringLiteral("jira,crm"))
                                  .toString()
                                  .split(u',', Qt::SkipEmptyParts);
    return Reply::json(QJsonObject{{QStringLiteral("providers"), QJsonArray::fromStringList(known)}});
  });
  const QString message = room + QStringLiteral("/messages/:message");

  // `onMessage` passes the handler the message named in the path, and `inRoom` passes the room
  // alone. Handlers that serve two methods get a small lambda that fixes the direction.
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/reactions"),
                    onMessage(s, [](Call& c, QJsonObject& m) { return reaction(c, m, true); }));
  server.addHandler(QStringLiteral("DELETE"), message + QStringLiteral("/reactions"),
                    onMessage(s, [](Call& c, QJsonObject& m) { return reaction(c, m, false); }));
  server.addHandler(QStringLiteral("GET"), message + QStringLiteral("/reactors/users"), onMessage(s, &reactors));
  server.addHandler(QStringLiteral("PUT"), message + QStringLiteral("/star"),
                    onMessage(s, [](Call& c, QJsonObject& m) { return star(c, m, true); }));
  server.addHandler(QStringLiteral("DELETE"), message + QStringLiteral("/star"),
                    onMessage(s, [](Call& c, QJsonObject& m) { return star(c, m, false); }));
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/hide"), onMessage(s, &hide));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/pins"),
                    inRoom(s, [](Call& c) { return Reply::json(pinList(c.room)); }));
  // Uses `inRoom` although the path names a message, since `pin` does its own lookup and also
  // turns away deleted messages.
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/pins/:message"),
                    inRoom(s, [](Call& c) { return pin(c, true); }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/pins/:message"),
                    inRoom(s, [](Call& c) { return pin(c, false); }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/pin"),
                    inRoom(s, [](Call& c) { return legacyPin(c, true); }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/pin"),
                    inRoom(s, [](Call& c) { return legacyPin(c, false); }));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/receipts"), inRoom(s, &receipts));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/prefs"), inRoom(s, &prefs));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/mute"), inRoom(s, &mute));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/clear"), inRoom(s, &clear));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/members/:user"), inRoom(s, &removeMember));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/polls"), inRoom(s, &createPoll));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/polls/:poll/vote"), inRoom(s, &votePoll));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/polls/:poll/close"), inRoom(s, &closePoll));
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/tasks"), onMessage(s, &createTask));
  server.addHandler(QStringLiteral("POST"), message + QStringLiteral("/reminders"), onMessage(s, &remind));
  server.addHandler(QStringLiteral("GET"), message + QStringLiteral("/thread"), onMessage(s, &thread));
  // The parameter is called :root here, not :message, so these routes go through `inRoom` and find
  // the message with `rootOf`.
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/threads/:root/read"), inRoom(s, &threadRead));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/threads/:root/follow"),
                    inRoom(s, [](Call& c) { return follow(c, true); }));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/threads/:root/follow"),
                    inRoom(s, [](Call& c) { return follow(c, false); }));
});

}  // namespace
}  // namespace tarn::devserver
