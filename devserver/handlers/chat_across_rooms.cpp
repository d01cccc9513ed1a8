// What reaches across the caller's chat rooms on the stand-in server (data in chat_store.h):
// forwarding, scheduling, search and the caller's own lists.
//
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
//   GET    /api/v1/chat/search?q&room_id&limit&cursor  the caller's rooms' messages whose text
//          holds q (any case; not deleted, encrypted or hidden), newest first -> {items:
//          [{message, highlights: [{start, end}], room_kind, room_name}], next_cursor}
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_routes.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

#include <algorithm>

#include <functional>

namespace tarn::devserver {

namespace {

// --- forwarding --------------------------------------------------------------------------------

// The direct room of two users, made when there is none.
RoomData& directRoom(DevServer& s, ChatData& data, const QString& user, const QString& peer) {
  // The match does not depend on who opened the room: one that A started with B is found when B
  // forwards to A. The first match in store order wins, so forwarding again to the same person
  // reuses the room.
  for (RoomData& room : data.rooms)
    if (room.room.value(QStringLiteral("kind")).toString() == u"direct" && isRoomMember(room, user) &&
        isRoomMember(room, peer))
      return room;
  // createRoom is written as a request handler, so the room's kind and peer are wrapped as the
  // JSON body of a made-up request.
  QJsonObject body{{QStringLiteral("kind"), QStringLiteral("direct")}, {QStringLiteral("user_id"), peer}};
  Request r;
  r.body = QJsonDocument(body).toJson();
  (void)createRoom(s, r, user);
  return data.rooms.last();
}

// Checks run from the source outwards: room, membership, each message, then the counts. All of
// them come before the first copy, so a refusal of the whole request leaves no room changed. After
// that nothing fails as a whole: each target gets an item of its own, with either a code or the
// copies made.
Reply forward(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QJsonObject body = r.json();
  RoomData* from = data.find(body.value(QStringLiteral("room_id")).toString());
  if (!from) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  if (!isRoomMember(*from, user)) return forbidden();
  // The picked messages are held by value, so they stay good when the room list grows later on.
  QList<QJsonObject> picked;
  // Ids are looked up in the source room alone, so one from another room counts as not found. One
  // bad id refuses the whole request. An id given twice is picked twice, counts twice towards the
  // limit and is copied twice.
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
  // Cleared so that no later line can reach through a pointer that a growing room list may have
  // left behind.
  from = nullptr;
  const QJsonArray toRooms = body.value(QStringLiteral("to_room_ids")).toArray();
  const QJsonArray toUsers = body.value(QStringLiteral("to_user_ids")).toArray();
  // Rooms and people share one limit: 6 rooms and 4 users make 10 and pass, 6 and 5 make 11 and
  // are refused. Missing arrays read as empty, so a body without targets fails here too.
  if (picked.isEmpty() || picked.size() > 20 || toRooms.size() + toUsers.size() < 1 ||
      toRooms.size() + toUsers.size() > 10)
    return Reply::problem(422, QStringLiteral("VELK-CHAT-FORWARD-INVALID"), QStringLiteral("bad forward"));
  QJsonArray items;
  // Copies each picked message into one target, in the order the ids were given, and returns them
  // as the caller would see them. Both target loops use it, so a copy looks the same whether it
  // went to a room or to a person.
  auto copyInto = [&](RoomData& target) {
    QJsonArray made;
    for (const QJsonObject& m : picked) {
      // Just the body text is carried over from the picked message. The caller becomes the sender
      // of the copy, and the first author lives on in forwarded_from alone.
      QJsonObject copy = newMessage(target, user, m.value(QStringLiteral("body")).toString());
      // Both forwarding marks go in before fileMessage and messageFor get the copy, so what they
      // work on already carries them.
      copy.insert(QStringLiteral("forwarded"), true);
      const QString sender = m.value(QStringLiteral("sender_user_id")).toString();
      // The name comes from the source room's member list. A sender who is no longer in it gives
      // an empty name, while the user id is still filled in. For a message that was itself a
      // forward, this names the person who forwarded it, not the first author.
      copy.insert(QStringLiteral("forwarded_from"),
                  QJsonObject{{QStringLiteral("name"), names.value(sender)}, {QStringLiteral("user_id"), sender}});
      fileMessage(target, copy, QString(), QStringLiteral("text"));
      // One event goes out per copy, after the copy is filed: 3 messages into 2 rooms give 6
      // events. It holds the room, sender and seq but not the text, so a listener has to fetch the
      // message itself.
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
    // The target is looked up afresh for each id, since no pointer into the room list is kept from
    // before.
    RoomData* target = data.find(v.toString());
    QJsonObject item{{QStringLiteral("room_id"), v.toString()}, {QStringLiteral("user_id"), QJsonValue()}};
    // An unknown room and one the caller is not in get the same code. For can_post just an
    // explicit false refuses: a room without that field compares unequal to false and takes the
    // copies.
    if (!target || !isRoomMember(*target, user) ||
        target->room.value(QStringLiteral("can_post")) == QJsonValue(false)) {
      item.insert(QStringLiteral("code"), QStringLiteral("VELK-FORBIDDEN"));
      item.insert(QStringLiteral("messages"), QJsonArray());
    } else {
      // The code is a JSON null on success, not left out, so items have the same four keys either
      // way.
      item.insert(QStringLiteral("code"), QJsonValue());
      item.insert(QStringLiteral("messages"), copyInto(*target));
    }
    items.append(item);
  }
  // People come after rooms in the reply. The room_id starts as null and is filled in once the
  // direct room is known, so a refused person keeps the null.
  for (const QJsonValue& v : toUsers) {
    QJsonObject item{{QStringLiteral("room_id"), QJsonValue()}, {QStringLiteral("user_id"), v.toString()}};
    if (v.toString().isEmpty() || v.toString() == user) {
      item.insert(QStringLiteral("code"), QStringLiteral("VELK-BAD-REQUEST"));
      item.insert(QStringLiteral("messages"), QJsonArray());
    } else {
      // This reference is good for the current pass only, because the next directRoom call may add
      // a room and move the others. The copying is therefore finished before the loop goes on.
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
  // Checks the room, then membership, then text and time, and stores the message as pending. The
  // stored object is also the reply, so the client gets the id and version it needs for a later
  // change or delete.
  ChatData& data = chatStore(s);
  const QJsonObject body = r.json();
  RoomData* room = data.find(body.value(QStringLiteral("room_id")).toString());
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  if (!isRoomMember(*room, user)) return forbidden();
  const QString text = body.value(QStringLiteral("body")).toString();
  // A time with an offset is read as such; one without is taken as local time. Missing or
  // unreadable text gives an invalid date, which the next check refuses.
  const QDateTime at = QDateTime::fromString(body.value(QStringLiteral("send_at")).toString(), Qt::ISODateWithMs);
  // Trimming serves this test alone: the text is stored with its outer spaces. A time equal to the
  // present moment counts as past.
  if (text.trimmed().isEmpty() || !at.isValid() || at <= QDateTime::currentDateTimeUtc())
    return Reply::problem(422, QStringLiteral("VELK-CHAT-SCHEDULE-INVALID"), QStringLiteral("bad text or time"));
  // The time is normalised to UTC, so 2030-01-01T12:00:00+02:00 is stored as
  // 2030-01-01T10:00:00.000Z. A missing mention_ids becomes an empty array, while a missing
  // parent_id leaves its key out, because inserting an undefined value adds nothing. The version
  // starts at 1, so the first change must send "v1" in quotes. The user_id is what the listing and
  // the owner lookup go by.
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
  // The cursor is a plain offset into the list, which is rebuilt for each request. With 120
  // entries and the default limit of 50, the pages start at 0, 50 and 100; the last holds 20
  // entries and has no next_cursor.
  bool ok = true;
  bool cursorOk = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  // toInt leaves ok untouched when the parameter is absent, as it is then not called; that is why
  // both flags start as true.
  const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
  const QString cursorText = r.queryValue(QStringLiteral("cursor"));
  const int from = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
  if (!ok || !cursorOk || limit < 1 || limit > 100 || from < 0)
    return badRequest(QStringLiteral("bad limit or cursor"));
  QJsonArray items;
  // An offset past the end skips the loop and gives an empty page, not an error.
  for (qsizetype i = from; i < all.size() && i < from + limit; ++i) items.append(all.at(i));
  QJsonObject page{{QStringLiteral("items"), items}};
  if (from + limit < all.size()) page.insert(QStringLiteral("next_cursor"), QString::number(from + limit));
  return Reply::json(page);
}

// One function serves five routes, told apart by list. Starred, mentions and threads are found by
// walking the messages; reminders and scheduled come from flat lists of their own, and the walk
// adds nothing for them. The whole list is built before pageOf cuts out a page, so offsets count
// just the entries this caller may see.
Reply personalList(DevServer& s, const Request& r, const QString& user, const QString& list) {
  ChatData& data = chatStore(s);
  QList<QJsonObject> all;
  // Builds the entry shared by starred and mentions. It carries the room's kind and name, so the
  // client can show it without loading the room.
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
      // Hidden and deleted messages are dropped before the list tests, so a star, mention or
      // followed thread on one does not bring it back.
      if (hiddenFrom(data, id, user) || m.contains(QStringLiteral("deleted_at"))) continue;
      // Reading with value() gives an empty result for a message nobody starred and adds no entry
      // to the store.
      if (list == u"starred" && data.starredBy.value(id).contains(user))
        all.append(ref(room, m, m.value(QStringLiteral("created_at"))));
      if (list == u"mentions" && m.value(QStringLiteral("mentions")).toArray().contains(user))
        all.append(ref(room, m, m.value(QStringLiteral("created_at"))));
      // Thread entries have a shape of their own: the root message and the caller's unread figure,
      // with the room given by id instead of kind and name.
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
    // The room filter applies to the scheduled list only; the other four lists ignore room_id.
    const QString only = r.queryValue(QStringLiteral("room_id"));
    for (const QJsonObject& item : data.scheduled)
      if (item.value(QStringLiteral("user_id")).toString() == user &&
          (only.isEmpty() || item.value(QStringLiteral("room_id")).toString() == only))
        all.append(item);
  }
  return pageOf(all, r);
}

// Returns a pointer into data.scheduled so that a caller can edit in place; it is good until that
// list changes. A message of another user gives null just like an unknown id, so both end as the
// same 404.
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
  // The match is exact, quotes included: at version 3 only "v3" in quotes passes, and v3 without
  // quotes is stale.
  if (ifMatch != "\"v" + QByteArray::number(item.value(QStringLiteral("version")).toInteger()) + '"')
    return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
  return std::nullopt;
}

// --- search ------------------------------------------------------------------------------------

Reply search(DevServer& s, const Request& r, const QString& user) {
  // Scans the rooms afresh for each request, collects the hits and cuts out one page at the end.
  // Nothing is indexed or kept between calls.
  ChatData& data = chatStore(s);
  // Trimming first makes a q of spaces count as missing. The check also keeps the highlight loop
  // finite, since that loop moves on by the length of q.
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
    // A room_id that matches none of the caller's listed rooms gives an empty result, not an
    // error.
    if (!listedFor(data, room, user) || (!only.isEmpty() && idOf(room) != only)) continue;
    for (auto it = room.messages.crbegin(); it != room.messages.crend(); ++it) {
      const QJsonObject& m = *it;
      if (m.contains(QStringLiteral("deleted_at")) || m.value(QStringLiteral("encrypted")).toBool() ||
          hiddenFrom(data, m.value(QStringLiteral("id")).toString(), user))
        continue;
      const QString body = m.value(QStringLiteral("body")).toString();
      QJsonArray highlights;
      // The search goes on behind each match, so matches do not overlap: "aa" in "aaaa" gives 0 to
      // 2 and 2 to 4, not 1 to 3.
      for (qsizetype at = body.indexOf(q, 0, Qt::CaseInsensitive); at >= 0;
           at = body.indexOf(q, at + q.size(), Qt::CaseInsensitive)) {
        // Positions in code points of the body, as the client counts them.
        const qsizetype start = body.left(at).toUcs4().size();
        // The end is exclusive. For an emoji, a space and "hi", searched for "hi", the match is at
        // UTF-16 index 3 because the emoji takes two units; as code points, start is 2 and end is
        // 4.
        highlights.append(QJsonObject{{QStringLiteral("start"), start},
                                      {QStringLiteral("end"), start + body.mid(at, q.size()).toUcs4().size()}});
      }
      // Highlights double as the match test: none found means the text does not hold q.
      if (highlights.isEmpty()) continue;
      hits.append(QJsonObject{{QStringLiteral("highlights"), highlights},
                              {QStringLiteral("message"), messageFor(data, m, user)},
                              {QStringLiteral("room_kind"), room.room.value(QStringLiteral("kind"))},
                              {QStringLiteral("room_name"), room.room.value(QStringLiteral("name"))}});
    }
  }
  QJsonArray items;
  for (qsizetype i = from; i < hits.size() && i < from + limit; ++i) items.append(hits.at(i));
  // Unlike pageOf, the last page here has next_cursor as an explicit null.
  const QJsonValue next = from + limit < hits.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
  return Reply::json(QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("next_cursor"), next}});
}

// Constructing this object hands over the set-up that adds the routes. The handlers keep the
// server by pointer and run after the set-up has returned, so the server must outlive them.
const ModuleRegistry::Add kChatAcrossRooms([](DevServer& server) {
  DevServer* s = &server;
  // Each handler takes the caller from r.user; user ids in a body name forwarding targets or
  // mentions, not the caller.
  auto userOf = [](const Request& r) { return r.user; };
  for (const char* list : {"starred", "mentions", "threads", "reminders", "scheduled"}) {
    // Each handler keeps its own copy of the name, which must last beyond this loop pass.
    const QString name = QLatin1String(list);
    server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/") + name,
                      [s, userOf, name](const Request& r) { return personalList(*s, r, userOf(r), name); });
  }
  server.addHandler(
      QStringLiteral("PATCH"), QStringLiteral("/api/v1/chat/scheduled/:id"), [s, userOf](const Request& r) {
        // The item is edited in place, so lookup, version and values are all checked before the
        // first insert; a refused PATCH leaves the message as it was.
        QJsonObject* item = ownScheduled(chatStore(*s), r.params.value(QStringLiteral("id")), userOf(r));
        if (!item)
          return Reply::problem(404, QStringLiteral("VELK-CHAT-SCHEDULED-NOT-FOUND"),
                                QStringLiteral("No such message"));
        if (const auto refused = staleScheduled(*item, r)) return *refused;
        const QJsonObject body = r.json();
        const QJsonValue text = body.value(QStringLiteral("body"));
        const QDateTime at = QDateTime::fromString(body.value(QStringLiteral("send_at")).toString(), Qt::ISODateWithMs);
        // Only an explicit null keeps the old text. A body key that is missing or not a string
        // reads as empty text and is refused. The send_at is needed even when just the text
        // changes.
        if ((!text.isNull() && text.toString().trimmed().isEmpty()) || !at.isValid() ||
            at <= QDateTime::currentDateTimeUtc())
          return Reply::problem(422, QStringLiteral("VELK-CHAT-SCHEDULE-INVALID"), QStringLiteral("bad text or time"));
        if (!text.isNull()) item->insert(QStringLiteral("body"), text);
        item->insert(QStringLiteral("send_at"), at.toUTC().toString(Qt::ISODateWithMs));
        // The step makes the old tag stale: of two clients that both hold "v1", the first gets
        // version 2 back and the second gets 412.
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
        // The id is copied out first because item points into the list that removeIf is about to
        // shift.
        const QString id = item->value(QStringLiteral("id")).toString();
        data.scheduled.removeIf([&](const QJsonObject& o) { return o.value(QStringLiteral("id")).toString() == id; });
        return noContent();
      });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/reminders/:id"),
                    [s, userOf](const Request& r) {
                      // The header is checked before the lookup here, so a request without it gets
                      // 428 even for an unknown id; the scheduled handlers answer 404 first.
                      if (r.header("if-match").isEmpty()) return preconditionRequired();
                      const QString id = r.params.value(QStringLiteral("id"));
                      const QString user = userOf(r);
                      QList<QJsonObject>& reminders = chatStore(*s).reminders;
                      // Id and owner are tested together, so another user's reminder is reported
                      // as not found.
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
});

}  // namespace
}  // namespace tarn::devserver
