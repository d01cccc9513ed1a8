// How long a stand-in chat room keeps its messages (members only):
//   GET /api/v1/chat/rooms/:room/message-retention -> {effective_days, max_days, min_days,
//       may_change, on_hold, retention_days, source}: the room's own period ("room") or the
//       company's 365 days ("company"); bounds 30..3650 days; owners and admins may change it
//       unless the room is under legal hold.
//   PUT the same path, If-Match "*" or the room's "v<version>" (428 without, 412 stale),
//       {retention_days, retention_years} (at most one set; both null follow the company): 403
//       "VELK-CHAT-NOT-ROOM-ADMIN" for others, 409 "VELK-CHAT-RETENTION-LOCKED" under hold, 422
//       "VELK-CHAT-RETENTION-OUT-OF-POLICY" out of bounds, 422 "VELK-CHAT-RETENTION-INVALID" for both set or a
//       non-number. The room's retention_days follows; chat.room_updated "settings" goes to its members.
//   GET /api/v1/chat/rooms/:room/retention -> {legal_hold, retention_days}: the administrator's
//       view of any room (the grant "settings:write", else 403 "VELK-FORBIDDEN"; 404 unknown room)
//   PUT the same path, If-Match as above, {legal_hold: bool, retention_days: 1..3650 or
//       null} both present (400 otherwise, 422 "VELK-CHAT-RETENTION-INVALID" out of range): sets
//       both, legal hold or not.
// Control: POST /_control/chat/rooms/:room/legal-hold {on} sets the room's legal_hold; POST
// /_control/chat/rooms/:room/retention {days} its own period (null: the company's).
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// Serves a room's message retention in two views over the same stored room: one for its members,
// one for administrators. Both read and write the room's retention_days, legal_hold and version,
// so a PUT through one view makes an If-Match value held by the other stale. Each PUT checks the
// caller, the version and the body before it edits the room, then raises the version, tells the
// members and answers with its own view. The control handlers set the same fields directly,
// without those checks.
constexpr qint64 kCompanyDays = 365;
constexpr qint64 kMinDays = 30;
constexpr qint64 kMaxDays = 3650;

QString userOf(DevServer&, const Request& r) { return r.user; }

// Someone who is not a member gets an empty role and so false. A legal hold makes this false for
// owners and admins as well.
bool mayChange(const RoomData& room, const QString& user) {
  const std::optional<QJsonObject> member = memberOf(room, user);
  const QString role = member ? member->value(QStringLiteral("role")).toString() : QString();
  return (role == u"owner" || role == u"admin") && !room.room.value(QStringLiteral("legal_hold")).toBool();
}

// A room without a numeric retention_days follows the company. With 90 stored, effective_days is
// 90 and source is "room"; with null, effective_days is 365, retention_days stays null and source
// is "company".
QJsonObject retentionOf(const RoomData& room, const QString& user) {
  const QJsonValue own = room.room.value(QStringLiteral("retention_days"));
  const bool custom = own.isDouble();
  return {{QStringLiteral("effective_days"), custom ? own.toInteger() : kCompanyDays},
          {QStringLiteral("max_days"), kMaxDays},
          {QStringLiteral("min_days"), kMinDays},
          {QStringLiteral("may_change"), mayChange(room, user)},
          {QStringLiteral("on_hold"), room.room.value(QStringLiteral("legal_hold")).toBool()},
          {QStringLiteral("retention_days"), custom ? own : QJsonValue(QJsonValue::Null)},
          {QStringLiteral("source"), custom ? QStringLiteral("room") : QStringLiteral("company")}};
}

// Call this after the room is changed. The event names the room and the kind of change but carries
// no new values, and it is addressed to the room's members, so an administrator outside the room
// is not on the list.
void tellMembers(DevServer& s, const RoomData& room) {
  QStringList members;
  for (const QJsonValue& m : room.members) members.append(m.toObject().value(QStringLiteral("user_id")).toString());
  s.publishEvent(QStringLiteral("chat.room_updated"),
                 QJsonObject{{QStringLiteral("room_id"), room.room.value(QStringLiteral("id"))},
                             {QStringLiteral("change"), QStringLiteral("settings")}},
                 members);
}

Reply noRoom() {
  return Reply::problem(404, QStringLiteral("VELK-CHAT-ROOM-NOT-FOUND"), QStringLiteral("No such room"));
}

Reply put(DevServer& s, const Request& r) {
  Reply refusal;
  // A null result means memberRoom has put the answer to send in refusal.
  RoomData* room = memberRoom(s, r, refusal);
  if (!room) return refusal;
  const QString user = userOf(s, r);
  if (const auto stale = staleWrite(r, room->room.value(QStringLiteral("version")).toInteger())) return *stale;
  // Has to come before mayChange, which is also false under hold: the other way round, an owner of
  // a held room would get the 403 meant for ordinary members.
  if (room->room.value(QStringLiteral("legal_hold")).toBool())
    return Reply::problem(409, QStringLiteral("VELK-CHAT-RETENTION-LOCKED"), QStringLiteral("The room is on hold"));
  if (!mayChange(*room, user))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-NOT-ROOM-ADMIN"), QStringLiteral("Owners and admins only"));
  const QJsonObject body = r.json();
  const QJsonValue days = body.value(QStringLiteral("retention_days"));
  const QJsonValue years = body.value(QStringLiteral("retention_years"));
  auto invalid = [] {
    return Reply::problem(422, QStringLiteral("VELK-CHAT-RETENTION-INVALID"), QStringLiteral("retention"));
  };
  // Both keys must be present, as null or a number: a missing key is undefined, not null, and is
  // refused here.
  if ((!days.isNull() && !days.isDouble()) || (!years.isNull() && !years.isDouble()) ||
      (days.isDouble() && years.isDouble()))
    return invalid();
  // Stays null when neither number is given, which removes the room's own period.
  QJsonValue next = QJsonValue::Null;
  if (days.isDouble() || years.isDouble()) {
    // A year counts as 365 days, so 10 years is 3650 and just allowed, while 11 is 4015 and
    // refused. A fraction such as 45.5 turns into 0 in toInteger and falls below the minimum.
    const qint64 n = days.isDouble() ? days.toInteger() : years.toInteger() * 365;
    if (n < kMinDays || n > kMaxDays)
      return Reply::problem(422, QStringLiteral("VELK-CHAT-RETENTION-OUT-OF-POLICY"), QStringLiteral("Out of policy"));
    next = n;
  }
  room->room.insert(QStringLiteral("retention_days"), next);
  room->room.insert(QStringLiteral("version"), room->room.value(QStringLiteral("version")).toInteger() + 1);
  tellMembers(s, *room);
  return Reply::json(retentionOf(*room, user));
}

// Rests on the administrator's grant alone; membership and role in the room play no part.
bool chatAdmin(DevServer& s, const QString& userId) { return adminHolds(s, userId, u"settings:write"); }

// Shows only what is stored: null here means the company's period applies, and the 365 is not
// filled in.
QJsonObject adminRetentionOf(const RoomData& room) {
  const QJsonValue own = room.room.value(QStringLiteral("retention_days"));
  return {{QStringLiteral("legal_hold"), room.room.value(QStringLiteral("legal_hold")).toBool()},
          {QStringLiteral("retention_days"), own.isDouble() ? own : QJsonValue(QJsonValue::Null)}};
}

// Unlike put, this goes ahead under a legal hold, so one request can set or lift the hold and
// change the period together.
Reply adminPut(DevServer& s, const Request& r) {
  if (!chatAdmin(s, r.user))
    return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
  RoomData* room = chatStore(s).find(r.params.value(QStringLiteral("room")));
  if (!room) return noRoom();
  if (const auto stale = staleWrite(r, room->room.value(QStringLiteral("version")).toInteger())) return *stale;
  const QJsonObject body = r.json();
  const QJsonValue hold = body.value(QStringLiteral("legal_hold"));
  const QJsonValue days = body.value(QStringLiteral("retention_days"));
  // Null is a real choice here, the company's period, so leaving the key out is an error and not
  // read as null.
  if (!hold.isBool() || !body.contains(QStringLiteral("retention_days")) || !(days.isNull() || days.isDouble()))
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("legal_hold and retention_days"));
  // The first comparison catches fractions: 45.5 becomes 0 in toInteger and the two differ. The
  // lower bound is 1, not kMinDays, so an administrator can store 7 days; members then see
  // effective_days 7 beside min_days 30.
  if (days.isDouble() &&
      (days.toDouble() != double(days.toInteger()) || days.toInteger() < 1 || days.toInteger() > kMaxDays))
    return Reply::problem(422, QStringLiteral("VELK-CHAT-RETENTION-INVALID"), QStringLiteral("1 to 3650 days"));
  room->room.insert(QStringLiteral("legal_hold"), hold.toBool());
  room->room.insert(QStringLiteral("retention_days"), days);
  room->room.insert(QStringLiteral("version"), room->room.value(QStringLiteral("version")).toInteger() + 1);
  tellMembers(s, *room);
  return Reply::json(adminRetentionOf(*room));
}

const ModuleRegistry::Add kChatRetention([](DevServer& server) {
  DevServer* s = &server;
  const QString adminPath = QStringLiteral("/api/v1/chat/rooms/:room/retention");
  server.addHandler(QStringLiteral("GET"), adminPath, [s](const Request& r) {
    if (!chatAdmin(*s, r.user))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    // Looks the room up in the store directly instead of through memberRoom, since an
    // administrator need not belong to it.
    RoomData* room = chatStore(*s).find(r.params.value(QStringLiteral("room")));
    if (!room) return noRoom();
    return Reply::json(adminRetentionOf(*room));
  });
  server.addHandler(QStringLiteral("PUT"), adminPath, [s](const Request& r) { return adminPut(*s, r); });
  const QString path = QStringLiteral("/api/v1/chat/rooms/:room/message-retention");
  server.addHandler(QStringLiteral("GET"), path, [s](const Request& r) {
    Reply refusal;
    RoomData* room = memberRoom(*s, r, refusal);
    if (!room) return refusal;
    return Reply::json(retentionOf(*room, userOf(*s, r)));
  });
  server.addHandler(QStringLiteral("PUT"), path, [s](const Request& r) { return put(*s, r); });
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/legal-hold"), [s](const Request& r) {
        RoomData* room = chatStore(*s).find(r.params.value(QStringLiteral("room")));
        if (!room) return noRoom();
        // A missing or non-boolean "on" counts as false and lifts the hold. The version is left
        // alone, so an If-Match value read earlier still matches.
        room->room.insert(QStringLiteral("legal_hold"), r.json().value(QStringLiteral("on")).toBool());
        tellMembers(*s, *room);
        return Reply::json(room->room);
      });
  server.addControlHandler(
      QStringLiteral("POST"), QStringLiteral("/_control/chat/rooms/:room/retention"), [s](const Request& r) {
        RoomData* room = chatStore(*s).find(r.params.value(QStringLiteral("room")));
        if (!room) return noRoom();
        const QJsonValue days = r.json().value(QStringLiteral("days"));
        // Anything but a number becomes null, the company's period. No bounds apply, so a test can
        // set periods that both PUTs would refuse.
        room->room.insert(QStringLiteral("retention_days"), days.isDouble() ? days : QJsonValue(QJsonValue::Null));
        tellMembers(*s, *room);
        return Reply::json(room->room);
      });
});

}  // namespace
}  // namespace tarn::devserver
