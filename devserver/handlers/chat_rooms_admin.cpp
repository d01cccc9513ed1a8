// The room webhooks, the can-create answer and the chat rooms' test controls of the stand-in
// server, over the rooms that chat.cpp keeps (chat_actions.cpp, chat_room_manage.cpp and
// chat_across_rooms.cpp answer the other room routes).
//
//   GET  /api/v1/chat/can-create     {can_create} (state "chat.can_create", default true)
//   GET  /api/v1/chat/rooms/:room/webhooks           {items}
//   POST /api/v1/chat/rooms/:room/webhooks           {direction, name, url, …} -> 201 {webhook,
//                                        path (incoming) | secret (outgoing)}
//   POST /api/v1/chat/rooms/:room/webhooks/:id/rotate  a new path or secret, as above
//   PATCH | DELETE /api/v1/chat/rooms/:room/webhooks/:id  {enabled} -> the webhook | 204
//   (the webhook routes: owners and admins of the room only, 403 "VELK-CHAT-NOT-ROOM-ADMIN")
//   GET  /api/v1/chat/rooms/:room/join-requests      owners and admins: {items: [{created_at,
//                                        display_name, note, status, user_id}]} in user order
//   GET  /api/v1/chat/blocks                 the caller's blocks: {user_ids} in id order
//   PUT  /api/v1/chat/rooms/:room/required {required}  owners and admins of a system room:
//                                        the flag back; chat.room_updated "settings" to members
// Control (JSON bodies):
//   POST /_control/chat/generate     {count}: that many generated rooms after the fixture's
//                                    ("gen-00000" …, every 7th direct, every 5th with unread
//                                    messages, every 500th pinned, every 97th archived), newest first
//   POST /_control/chat/incoming     {room, sender, body}: a message from `sender` (unread for the
//                                    user) -> {room_id, message_id, seq, sender_user_id}, the data
//                                    of the chat.message_created event a test then publishes
//   POST /_control/chat/rooms/:room/join-request {user, name, note}: `user` asks to join
//   POST /_control/chat/rooms/:room/fields {…}: these keys replace the room record's
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>

#include <functional>
#include <memory>

namespace tarn::devserver {
namespace {

// Converts to UTC first, so the times end in Z and carry milliseconds.
QString isoAt(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// Defaults for a generated room, seen as its owner with nothing read or unread. generated then
// overwrites the fields that differ, such as the count, the role and the last message.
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

// Without a name the entry shows the user id, except for u-demo, which has a fixed display name.
QJsonObject member(const QString& user, const QString& role, const QString& now, QString name = {}) {
  if (name.isEmpty()) name = user == u"u-demo" ? QStringLiteral("Demo User") : user;
  return QJsonObject{{QStringLiteral("user_id"), user},
                     {QStringLiteral("display_name"), name},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("joined_at"), now},
                     {QStringLiteral("last_read_seq"), 0}};
}

// Builds one room purely from its number and the newest time, so the same number gives the same
// kind, name and flags on each run. Only the times depend on when it is called.
RoomData generated(int i, const QDateTime& newest) {
  // Padded to five digits so that ids sort as text in number order: 42 gives gen-00042.
  const QString id = QStringLiteral("gen-%1").arg(i, 5, 10, QLatin1Char('0'));
  // Numbers 3, 10, 17 and so on become direct rooms; the rest are groups.
  const bool direct = i % 7 == 3;
  // Each step in i is one minute further back, so a higher number means an older room. The cast
  // makes the multiplication 64-bit, which keeps a large i from overflowing an int.
  const QString at = isoAt(newest.addSecs(-60 * qint64(i)));
  const QString name = direct ? QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0'))
                              : QStringLiteral("Room %1").arg(i, 5, 10, QLatin1Char('0'));
  RoomData r;
  r.room = baseRoom(id, direct ? QStringLiteral("direct") : QStringLiteral("group"), name, at);
  const qint64 last = 3;
  // Rooms whose number divides by 5 get unread messages: room 0 has 1, room 5 has 2 and room 10
  // has 3. Room 7 has none.
  const qint64 unread = i % 5 == 0 ? 1 + i % 4 : 0;
  // Replaces the value from baseRoom with one date 400 days back, the same for the whole batch, so
  // rooms differ in activity and not in age.
  r.room.insert(QStringLiteral("created_at"), isoAt(newest.addDays(-400)));
  r.room.insert(QStringLiteral("last_message_at"), at);
  r.room.insert(QStringLiteral("last_seq"), last);
  // For groups this number is made up, from 3 to 11, while the member list below holds two
  // entries. A later change that counts the list, such as roomChanged, replaces it with the list's
  // size.
  r.room.insert(QStringLiteral("member_count"), direct ? 2 : 3 + i % 9);
  r.room.insert(QStringLiteral("my_role"), QStringLiteral("member"));
  // The peer's id carries the room's own number, so each direct room in a batch has a different
  // partner.
  if (direct) r.room.insert(QStringLiteral("peer_user_id"), QStringLiteral("g-%1").arg(i, 5, 10, QLatin1Char('0')));
  // Hits numbers 7, 507, 1007 and so on. The remainder is not 0, so the first pinned room is not
  // the newest one.
  if (i % 500 == 7) r.room.insert(QStringLiteral("my_pinned_at"), at);
  // Hits 11, 108, 205 and so on, again away from the start of the list.
  if (i % 97 == 11) r.room.insert(QStringLiteral("my_archived_at"), at);
  // In a direct room the other person writes the messages, under the same id as peer_user_id.
  // Groups share one fixed sender.
  const QString sender = direct ? QStringLiteral("g-%1").arg(i, 5, 10, QLatin1Char('0')) : QStringLiteral("u-ann");
  const QString senderName = direct ? name : QStringLiteral("Ann");
  const QString preview = QStringLiteral("Update %1").arg(i);
  // The list preview is written by hand here and has to agree with the last message made below:
  // its id ends in .m3 because last is 3, and it shows the same preview text. Change them
  // together.
  r.room.insert(QStringLiteral("last_message"), QJsonObject{{QStringLiteral("at"), at},
                                                            {QStringLiteral("direction"), QStringLiteral("in")},
                                                            {QStringLiteral("id"), id + QStringLiteral(".m3")},
                                                            {QStringLiteral("kind"), QStringLiteral("text")},
                                                            {QStringLiteral("preview"), preview},
                                                            {QStringLiteral("sender_name"), senderName}});
  // The demo user is a plain member and the sender owns the room, which agrees with the my_role
  // set above.
  r.members = QJsonArray{member(QStringLiteral("u-demo"), QStringLiteral("member"), at),
                         member(sender, QStringLiteral("owner"), at, senderName)};
  // Numbering starts at 1. The first two messages read "Message 1" and "Message 2", the third
  // repeats the preview text, and all three carry the same time.
  for (qint64 seq = 1; seq <= last; ++seq)
    r.messages.append(makeMessage(id, seq, sender, seq == last ? preview : QStringLiteral("Message %1").arg(seq), at));
  // Comes last, when the members and messages are in place, and gets the number that should remain
  // unread.
  markAllRead(r, unread);
  return r;
}

// Appends a message from someone else and moves the room's last-message fields with it. It
// publishes no event; the reply holds what a test needs to send one itself.
Reply incoming(ChatData& data, const Request& r) {
  const QJsonObject body = r.json();
  RoomData* room = data.find(body.value(QStringLiteral("room")).toString());
  if (!room) return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
  // The default applies when the key is missing or not a string. An empty string is kept as it is.
  // The sender need not be a member of the room.
  const QString sender = body.value(QStringLiteral("sender")).toString(QStringLiteral("u-ann"));
  const QString text = body.value(QStringLiteral("body")).toString(QStringLiteral("Hello"));
  const QString now = isoAt(QDateTime::currentDateTimeUtc());
  const QString roomId = room->room.value(QStringLiteral("id")).toString();
  // The new number continues from the record's last_seq and not from the length of the message
  // list, so it has to be written back below or the next message would get the same number.
  const qint64 seq = room->room.value(QStringLiteral("last_seq")).toInteger() + 1;
  const QJsonObject m = makeMessage(roomId, seq, sender, text, now);
  room->messages.append(m);
  room->room.insert(QStringLiteral("last_seq"), seq);
  room->room.insert(QStringLiteral("activity_at"), now);
  room->room.insert(QStringLiteral("last_message_at"), now);
  // Falls back to the id when the sender is not among the members.
  QString senderName = sender;
  for (const QJsonValue& v : room->members)
    if (v.toObject().value(QStringLiteral("user_id")).toString() == sender)
      senderName = v.toObject().value(QStringLiteral("display_name")).toString();
  // Replaces the whole preview object. The text is cut to 120 characters here, while the stored
  // message keeps its full length.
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

// An answer without a body, used when a webhook has been deleted.
Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}

// The webhooks are kept outside the chat store. The lists are in order of creation. The counter
// serves all rooms and is used for new hooks and for rotations alike: after wh-1 is made and
// rotated once, the next hook is wh-3.
struct Webhooks {
  QHash<QString, QList<QJsonObject>> byRoom;
  int next = 1;
};

// Builds the answer for making and for rotating a hook. Both path and secret are present, and the
// one that does not fit the direction stays null.
QJsonObject webhookSecret(const QJsonObject& hook, int serial) {
  QJsonObject reply{{QStringLiteral("webhook"), hook},
                    {QStringLiteral("path"), QJsonValue::Null},
                    {QStringLiteral("secret"), QJsonValue::Null}};
  const QString id = hook.value(QStringLiteral("id")).toString();
  // An incoming hook is reached by its path, so the serial goes into the path: wh-1 with serial 1
  // ends in wh-1-k1, and after a rotation with serial 2 in wh-1-k2.
  if (hook.value(QStringLiteral("direction")).toString() == u"incoming")
    reply.insert(QStringLiteral("path"), QStringLiteral("/api/v1/hooks/%1-k%2").arg(id).arg(serial));
  else
    reply.insert(QStringLiteral("secret"), QStringLiteral("whsec-%1-%2").arg(id).arg(serial));
  return reply;
}

// Registers the routes during static initialization. Two local wrappers are nested around most
// handlers: inRoom finds the store and the room, and managers, placed inside it, checks the
// caller's role.
const ModuleRegistry::Add kChatRoomsAdmin([](DevServer& server) {
  DevServer* s = &server;
  auto userOf = [](const Request& r) { return r.user; };
  // The answer when chatStoreOf returns no store. It is kept apart from the 404 that is given when
  // the store exists but the room does not.
  auto unavailable = [] { return Reply::problem(503, QStringLiteral("VELK-UNAVAILABLE"), QStringLiteral("No rooms")); };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/can-create"), [s](const Request&) {
    // Reads the same state key with the same default as createRoom does. Change both together, or
    // clients are told something that the creation route does not honour.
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
  // Owners and admins of the room only (others 403 "VELK-CHAT-NOT-ROOM-ADMIN").
  auto managers = [userOf](std::function<Reply(ChatData&, RoomData&, const Request&)> f) {
    return [userOf, f](ChatData& data, RoomData& room, const Request& r) {
      const std::optional<QJsonObject> me = memberOf(room, userOf(r));
      // Someone who is not a member has an empty role and so gets the same 403 as a plain member.
      const QString role = me ? me->value(QStringLiteral("role")).toString() : QString();
      if (role != u"owner" && role != u"admin")
        return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-ROOM-ADMIN"), QStringLiteral("Not a room admin"));
      return f(data, room, r);
    };
  };
  server.addHandler(
      QStringLiteral("GET"), room + QStringLiteral("/join-requests"),
      inRoom(managers([](ChatData& data, RoomData& room, const Request&) {
        QJsonArray items;
        // Reads through value(), so listing a room without requests adds no entry to the table.
        for (const QJsonObject& j : data.joinRequests.value(room.room.value(QStringLiteral("id")).toString()))
          items.append(j);
        return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
      })));
  // Sets whether a system room is required. The type of the value is tested first, so a bad body
  // gives 400 even in an ordinary room.
  server.addHandler(
      QStringLiteral("PUT"), room + QStringLiteral("/required"),
      inRoom(managers([s](ChatData&, RoomData& room, const Request& r) {
        const QJsonValue required = r.json().value(QStringLiteral("required"));
        if (!required.isBool())
          return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad required"));
        // A missing setting reads as empty text, so rooms without a system channel are turned away
        // here.
        if (room.room.value(QStringLiteral("system_channel")).toString().isEmpty())
          return Reply::problem(422, QStringLiteral("VELK-CHAT-SYSTEM-ROOM"), QStringLiteral("Not a system room"));
        room.room.insert(QStringLiteral("required"), required);
        // The version has to rise before the event goes out, so that a member who reads the room
        // on hearing of it sees the new number.
        room.room.insert(QStringLiteral("version"), room.room.value(QStringLiteral("version")).toInteger() + 1);
        // The receivers are the members as they are now; the list itself is not changed by this
        // route.
        QStringList members;
        for (const QJsonValue& m : room.members)
          members.append(m.toObject().value(QStringLiteral("user_id")).toString());
        s->publishEvent(QStringLiteral("chat.room_updated"),
                        QJsonObject{{QStringLiteral("room_id"), room.room.value(QStringLiteral("id"))},
                                    {QStringLiteral("change"), QStringLiteral("settings")}},
                        members);
        return Reply::json(QJsonObject{{QStringLiteral("required"), required}});
      })));
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/blocks"),
                    [s, userOf, unavailable](const Request& r) {
                      ChatData* data = chatStoreOf(*s);
                      if (!data) return unavailable();
                      // The blocks are kept as a set, which has no fixed order. Sorting makes the
                      // answer the same each time, so tests can compare it directly.
                      QStringList ids = data->blocks.value(userOf(r)).values();
                      ids.sort();
                      return Reply::json(QJsonObject{{QStringLiteral("user_ids"), QJsonArray::fromStringList(ids)}});
                    });
  // Shared by the handlers below, each of which holds a reference to the same object, so it lives
  // as long as the routes do.
  auto hooks = std::make_shared<Webhooks>();
  // The reset assigns into the shared object. Pointing hooks at a new one would leave the handlers
  // with the old data. The counter goes back to 1 as well, so ids repeat from run to run.
  server.addResetHook([hooks] { *hooks = Webhooks(); });
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/webhooks"),
                    inRoom(managers([hooks](ChatData&, RoomData& room, const Request&) {
                      QJsonArray items;
                      // A room without webhooks gives an empty list and not an error.
                      for (const QJsonObject& h : hooks->byRoom.value(room.room.value(QStringLiteral("id")).toString()))
                        items.append(h);
                      return Reply::json(QJsonObject{{QStringLiteral("items"), items}});
                    })));
  // Makes a hook and answers with its path or secret. The stored record holds neither of them, so
  // the GET list does not show them.
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/webhooks"),
                    inRoom(managers([hooks, userOf](ChatData&, RoomData& room, const Request& r) {
                      const QJsonObject body = r.json();
                      const QString name = body.value(QStringLiteral("name")).toString().trimmed();
                      const QString direction = body.value(QStringLiteral("direction")).toString();
                      // The direction has to be one of the two words, because webhookSecret treats
                      // whatever is not "incoming" as outgoing.
                      if (name.isEmpty() || (direction != u"incoming" && direction != u"outgoing"))
                        return Reply::problem(422, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad webhook"));
                      const QString roomId = room.room.value(QStringLiteral("id")).toString();
                      // One number serves for both the id and the first path or secret, so a new
                      // hook wh-5 starts with serial 5.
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
                      // The url is kept for outgoing hooks alone. If the body has none, the value
                      // is Undefined and the record gets no url key.
                      if (direction == u"outgoing")
                        hook.insert(QStringLiteral("url"), body.value(QStringLiteral("url")));
                      hooks->byRoom[roomId].append(hook);
                      return Reply::json(webhookSecret(hook, serial), 201);
                    })));
  // Returns a pointer into the stored list, so a change through it changes the hook itself. It is
  // good only until the list grows or shrinks. Only this room's list is searched, so a hook id
  // from another room is not found.
  auto hookOf = [hooks](RoomData& room, const Request& r) -> QJsonObject* {
    for (QJsonObject& h : hooks->byRoom[room.room.value(QStringLiteral("id")).toString()])
      if (h.value(QStringLiteral("id")).toString() == r.params.value(QStringLiteral("hook"))) return &h;
    return nullptr;
  };
  // Built once and copied into the handlers, so they give the same answer for an unknown hook.
  const Reply noHook =
      Reply::problem(404, QStringLiteral("VELK-CHAT-WEBHOOK-NOT-FOUND"), QStringLiteral("No such webhook"));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/webhooks/:hook/rotate"),
                    inRoom(managers([hooks, hookOf, noHook](ChatData&, RoomData& room, const Request& r) {
                      QJsonObject* h = hookOf(room, r);
                      // The counter moves only when the hook exists, because the other branch does
                      // not touch it. The hook keeps its id, and the new serial appears in the
                      // reply.
                      return h ? Reply::json(webhookSecret(*h, hooks->next++)) : noHook;
                    })));
  // The order of the tests decides the answer: an unknown hook gives 404 first, then the version
  // is checked, then the types of the fields.
  server.addHandler(QStringLiteral("PATCH"), room + QStringLiteral("/webhooks/:hook"),
                    inRoom(managers([hookOf, noHook](ChatData&, RoomData& room, const Request& r) {
                      QJsonObject* h = hookOf(room, r);
                      if (!h) return noHook;
                      if (const auto stale = staleWrite(r, h->value(QStringLiteral("version")).toInteger()))
                        return *stale;
                      if (const auto wrong = wrongFields(r.json(), {{"bot_avatar_url", QJsonValue::String},
                                                                    {"bot_name", QJsonValue::String},
                                                                    {"enabled", QJsonValue::Bool},
                                                                    {"name", QJsonValue::String},
                                                                    {"rate_per_min", QJsonValue::Double},
                                                                    {"url", QJsonValue::String}}))
                        return *wrong;
                      const QJsonValue enabled = r.json().value(QStringLiteral("enabled"));
                      // A body without enabled passes the checks and leaves the hook's switch as
                      // it was.
                      if (enabled.isBool()) h->insert(QStringLiteral("enabled"), enabled);
                      return Reply::json(*h);
                    })));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/webhooks/:hook"),
                    inRoom(managers([hooks, hookOf, noHook](ChatData&, RoomData& room, const Request& r) {
                      const QJsonObject* h = hookOf(room, r);
                      if (!h) return noHook;
                      // The version is read through the pointer here, before the list is changed
                      // below.
                      if (const auto stale = staleWrite(r, h->value(QStringLiteral("version")).toInteger()))
                        return *stale;
                      // A reference and not a copy, so the removal acts on the stored list. Once
                      // it has run, the pointer h from above may no longer be used.
                      QList<QJsonObject>& list = hooks->byRoom[room.room.value(QStringLiteral("id")).toString()];
                      const qsizetype before = list.size();
                      list.removeIf([&](const QJsonObject& h) {
                        return h.value(QStringLiteral("id")).toString() == r.params.value(QStringLiteral("hook"));
                      });
                      // The size tells whether something was removed.
                      return list.size() == before ? noHook : noContent();
                    })));
  // Puts a request in place on behalf of another user. Unlike requestJoin, it does not test
  // whether the room takes requests or whether the user is already a member, so a test can set up
  // the state it wants.
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/join-request"),
      inRoom([](ChatData& data, RoomData& room, const Request& r) {
        const QJsonObject body = r.json();
        const QString user = body.value(QStringLiteral("user")).toString();
        if (user.isEmpty()) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("no user"));
        // Keyed by user, so a second call for the same one replaces the first. Without a name the
        // request shows the user id.
        data.joinRequests[room.room.value(QStringLiteral("id")).toString()].insert(
            user, QJsonObject{{QStringLiteral("user_id"), user},
                              {QStringLiteral("display_name"), body.value(QStringLiteral("name")).toString(user)},
                              {QStringLiteral("note"), body.value(QStringLiteral("note")).toString()},
                              {QStringLiteral("status"), QStringLiteral("pending")},
                              {QStringLiteral("created_at"), isoAt(QDateTime::currentDateTimeUtc())}});
        return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
      }));
  // Writes the given keys straight into the room record, with no checks, no new version and no
  // event. A test that needs the members to be told has to publish the event itself.
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/fields"),
                           inRoom([](ChatData&, RoomData& room, const Request& r) {
                             const QJsonObject body = r.json();
                             // The replacement is one level deep: a nested object such as
                             // last_message is replaced whole and not merged. A null is stored as
                             // null and does not remove the key.
                             for (auto it = body.begin(); it != body.end(); ++it)
                               room.room.insert(it.key(), it.value());
                             return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
                           }));
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/generate"),
                           [s, unavailable](const Request& r) {
                             ChatData* data = chatStoreOf(*s);
                             if (!data) return unavailable();
                             // A missing or non-numeric count reads as 0, and then no rooms are
                             // added.
                             const int count = r.json().value(QStringLiteral("count")).toInt();
                             // Room 0 lies 30 seconds in the past and room 10 ten minutes before
                             // that, so none of the generated times is in the future.
                             const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-30);
                             for (int i = 0; i < count; ++i) data->rooms.append(generated(i, newest));
                             // This is the size of the whole store, with the rooms that were there
                             // before included, and not the number just added.
                             return Reply::json(QJsonObject{{QStringLiteral("rooms"), data->rooms.size()}});
                           });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/chat/incoming"),
                           [s, unavailable](const Request& r) {
                             ChatData* data = chatStoreOf(*s);
                             // The room is named in the body and not in the path, so inRoom cannot
                             // find it. incoming looks it up and gives the 404 itself.
                             return data ? incoming(*data, r) : unavailable();
                           });
});

}  // namespace
}  // namespace tarn::devserver
