// Chat rooms made and run on the stand-in server (data in chat_store.h; routes on messages:
// chat_actions.cpp). Unknown rooms answer 404 "VELK-CHAT-ROOM-NOT-FOUND" and callers who are
// not members 403 "VELK-FORBIDDEN".
//
//   POST   /api/v1/chat/rooms {kind: "direct", user_id} -> the direct room of the two (200), made
//          when there is none (201); {kind: "group", name, member_ids, ...} -> 201 a new room,
//          403 while state "chat.can_create" is false (the can-create answer)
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
//   GET    /api/v1/chat/directory?q&limit   group rooms that are public or take join requests,
//          q matching name or description -> {items: [DirectoryRoom]}
//   POST   /api/v1/chat/rooms/:room/join    public rooms -> {room, members}; else 403
//          "VELK-CHAT-JOIN-NOT-ALLOWED", a member already 409 "VELK-CHAT-ALREADY-MEMBER"
//   POST   /api/v1/chat/rooms/:room/join-requests {note} rooms taking requests; 204
//   DELETE /api/v1/chat/rooms/:room/join-requests   the caller's request; 204, none 404
#include "devserver/dev_server.h"
#include "devserver/handlers/chat_routes.h"
#include "devserver/handlers/chat_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>

#include <algorithm>

#include <functional>

namespace tarn::devserver {

namespace {

// --- room administration ---------------------------------------------------------------------

QJsonObject detailOf(const RoomData& room, const QString& user) {
  // The stored record is shared by the whole room, so it goes through roomFor with the caller's id
  // before it is sent. The member list is sent as stored.
  return QJsonObject{{QStringLiteral("room"), roomFor(room, user)}, {QStringLiteral("members"), room.members}};
}

// Takes no user, so the answer is the same whoever asks. The count comes from the member list
// itself and not from the stored member_count field.
QJsonObject summaryOf(const RoomData& room) {
  const QJsonObject& o = room.room;
  // A key the record lacks, such as pinned_message_id in a room fresh from roomRecord, reads as
  // Undefined. QJsonObject drops a key that is given an Undefined value, so the answer leaves it
  // out instead of sending null.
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
  // Callers must finish their edits to the members and settings before this runs, since the count
  // and the list of receivers are both read from the room here.
  QJsonObject& o = c.room.room;
  // A missing version reads as 0 and becomes 1. After a step from 4 to 5, a mentionPolicy write
  // that still carries "v4" is answered 412.
  o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInteger() + 1);
  o.insert(QStringLiteral("member_count"), c.room.members.size());
  // Read after the change, so people who were just added are among the receivers.
  QStringList users = memberIds(c.room);
  // Adds ids that the member list does not hold. The contains test keeps a user who is in both
  // lists from being told twice, as with the person decideJoinRequest has just let in.
  for (const QString& u : alsoTell)
    if (!users.contains(u)) users.append(u);
  // The event names the room and the kind of change but carries none of the new values.
  c.server.publishEvent(QStringLiteral("chat.room_updated"),
                        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)}, {QStringLiteral("change"), change}},
                        users);
}

// Runs `f` for an owner or admin of the room only.
Action adminOnly(Action f) {
  // The test needs a resolved room and caller, so this wrapper goes inside inRoom and not around
  // it. The closure holds its own copy of f because it outlives the registering call.
  return [f](Call& c) { return isAdmin(c.room, c.user) ? f(c) : notAdmin(); };
}

// A member's name as the directory has it (first and last name), else the id.
QString directoryName(const DevServer& s, const QString& user) {
  // Answered before the fixture is read, so this name does not depend on the directory having an
  // entry.
  if (user == u"u-demo") return QStringLiteral("Demo User");
  const QJsonArray people =
      s.fixtureData().value(QStringLiteral("directory")).toObject().value(QStringLiteral("people")).toArray();
  for (const QJsonValue& v : people) {
    const QJsonObject p = v.toObject();
    if (p.value(QStringLiteral("user_id")).toString() != user) continue;
    // The space between the names is left over when one is missing: "Ann" with no last name gives
    // "Ann ", trimmed to "Ann". With both missing only the space remains, the result is empty, and
    // the search runs on to the id fallback.
    const QString name =
        (p.value(QStringLiteral("first_name")).toString() + u' ' + p.value(QStringLiteral("last_name")).toString())
            .trimmed();
    if (!name.isEmpty()) return name;
  }
  return user;
}

// The role is stored as given, so checking it is up to the caller. The read position starts at 0,
// below the first message's seq of 1.
QJsonObject newMember(const DevServer& s, const QString& user, const QString& role) {
  return QJsonObject{{QStringLiteral("user_id"), user},
                     {QStringLiteral("display_name"), directoryName(s, user)},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("joined_at"), isoNow()},
                     {QStringLiteral("last_read_seq"), 0}};
}

// Adds the listed users as plain members. The room is announced once after the loop, not once per
// user.
Reply addMembers(Call& c) {
  const QJsonValue ids = c.request.json().value(QStringLiteral("user_ids"));
  // A missing key or a single string is refused in the same way as an empty list.
  if (!ids.isArray() || ids.toArray().isEmpty()) return badRequest(QStringLiteral("no user_ids"));
  QStringList added;
  for (const QJsonValue& v : ids.toArray()) {
    const QString user = v.toString();
    // toString gives an empty string for a value that is not a string, so a number in the list is
    // caught here as well.
    if (user.isEmpty()) return badRequest(QStringLiteral("bad user id"));
    // Someone who is already in the room is passed over. Putting a new entry for them would turn
    // an admin into a member and reset joined_at and last_read_seq.
    if (!isRoomMember(c.room, user)) {
      putMember(c.room, newMember(c.server, user, QStringLiteral("member")));
      added.append(user);
    }
  }
  roomChanged(c, QStringLiteral("members"));
  return Reply::json(detailOf(c.room, c.user));
}

Reply patchRoom(Call& c) {
  // Comes before the body is read, so a write based on an old version is turned away with the room
  // untouched.
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  const QJsonObject body = c.request.json();
  QJsonObject& o = c.room.room;
  // The text settings share one path, with extra rules for name and visibility. join_requests is a
  // bool and is handled after the loop.
  for (const char* key : {"category", "description", "name", "visibility"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    // Null and a missing key both leave the setting alone, so a description or category is emptied
    // by sending "" and not null.
    if (v.isNull() || v.isUndefined()) continue;
    if (!v.isString()) return badRequest(QStringLiteral("bad ") + QLatin1String(key));
    // The trim serves this test alone; an accepted name is stored as it was sent.
    if (QLatin1String(key) == QLatin1String("name") && v.toString().trimmed().isEmpty())
      return badRequest(QStringLiteral("empty name"));
    if (QLatin1String(key) == QLatin1String("visibility") && v.toString() != u"public" && v.toString() != u"private")
      return badRequest(QStringLiteral("bad visibility"));
    o.insert(QLatin1String(key), v);
  }
  // The result has two layers: the outer one is empty when the value has the wrong type, the inner
  // one when there is nothing to change. A plain bool could not tell "set to false" from "not
  // sent".
  const auto joinRequests = flag(body, "join_requests");
  if (!joinRequests) return badRequest(QStringLiteral("bad join_requests"));
  if (*joinRequests) o.insert(QStringLiteral("join_requests"), **joinRequests);
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(detailOf(c.room, c.user));
}

// Serves both PUT and DELETE. Archiving stores the time and unarchiving stores null, so the key
// stays in the record either way. Archiving again replaces the earlier time.
Reply archive(Call& c, bool on) {
  c.room.room.insert(QStringLiteral("archived_at"), on ? QJsonValue(isoNow()) : QJsonValue());
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(detailOf(c.room, c.user));
}

// Hands the room over in two steps, first demoting the present owner to admin and then promoting
// the target. The order matters when the target already is the owner.
Reply transferOwner(Call& c) {
  const QString target = c.request.json().value(QStringLiteral("user_id")).toString();
  // This is a copy taken before the loop below. If the target is the owner, the loop turns the
  // stored entry into an admin, and the copy then puts it back as owner, so the room still ends
  // with one.
  std::optional<QJsonObject> next = memberOf(c.room, target);
  if (!next) return Reply::problem(404, QStringLiteral("VELK-CHAT-MEMBER-NOT-FOUND"), QStringLiteral("Not a member"));
  // Runs through the whole list without stopping at the first hit, so no second owner entry can be
  // left behind.
  for (qsizetype i = 0; i < c.room.members.size(); ++i) {
    QJsonObject m = c.room.members.at(i).toObject();
    if (m.value(QStringLiteral("role")).toString() == u"owner") {
      m.insert(QStringLiteral("role"), QStringLiteral("admin"));
      // The object read above is a copy, so the changed role has to be written back into the
      // array.
      c.room.members[i] = m;
    }
  }
  next->insert(QStringLiteral("role"), QStringLiteral("owner"));
  putMember(c.room, *next);
  roomChanged(c, QStringLiteral("members"));
  return Reply::json(detailOf(c.room, c.user));
}

// Settles one pending request, whichever way the decision goes. The request is gone afterwards, so
// deciding on it a second time gives 404.
Reply decideJoinRequest(Call& c) {
  const QString user = c.request.params.value(QStringLiteral("user"));
  const QJsonValue approve = c.request.json().value(QStringLiteral("approve"));
  // Checked before the request is removed, so a malformed body leaves it pending.
  if (!approve.isBool()) return badRequest(QStringLiteral("bad approve"));
  // The removal also serves as the existence test, because remove returns how many entries it took
  // out.
  if (c.data.joinRequests[idOf(c.room)].remove(user) == 0)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-REQUEST-NOT-FOUND"), QStringLiteral("No request"));
  // A refusal ends with the removal: the room's version stays as it is and no event is sent.
  if (approve.toBool()) {
    putMember(c.room, newMember(c.server, user, QStringLiteral("member")));
    roomChanged(c, QStringLiteral("members"), {user});
  }
  return noContent();
}

// Switches a member between admin and member. Ownership is kept out of it on both sides: "owner"
// is not an accepted role, and the present owner cannot be given another one.
Reply memberRole(Call& c) {
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  const QString role = c.request.json().value(QStringLiteral("role")).toString();
  if (role != u"admin" && role != u"member") return badRequest(QStringLiteral("bad role"));
  std::optional<QJsonObject> member = memberOf(c.room, c.request.params.value(QStringLiteral("user")));
  if (!member) return Reply::problem(404, QStringLiteral("VELK-CHAT-MEMBER-NOT-FOUND"), QStringLiteral("Not a member"));
  // Without this the room could end up with no owner. transferOwner is the way to change it,
  // because it promotes and demotes together.
  if (member->value(QStringLiteral("role")).toString() == u"owner")
    return Reply::problem(409, QStringLiteral("VELK-CHAT-OWNER-ROLE"), QStringLiteral("Transfer ownership first"));
  member->insert(QStringLiteral("role"), role);
  // memberOf returned a copy, so the new role reaches the room when the entry is put back here.
  putMember(c.room, *member);
  roomChanged(c, QStringLiteral("members"));
  return Reply::json(summaryOf(c.room));
}

Reply roomType(Call& c) {
  if (const auto stale = staleWrite(c.request, versionOf(c.room.room))) return *stale;
  const QString type = c.request.json().value(QStringLiteral("room_type")).toString();
  // The "direct" type that roomRecord gives to direct rooms is not accepted here.
  if (type != u"discussion" && type != u"announcement") return badRequest(QStringLiteral("bad room_type"));
  c.room.room.insert(QStringLiteral("room_type"), type);
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(summaryOf(c.room));
}

// Does its own version check instead of calling staleWrite, and compares the header with the tag
// as exact bytes.
Reply mentionPolicy(Call& c) {
  // The quotes are part of the tag: version 4 gives "v4" with its quotes, and a bare v4 does not
  // match.
  const QByteArray tag = "\"v" + QByteArray::number(c.room.room.value(QStringLiteral("version")).toInteger()) + '"';
  const QByteArray ifMatch = c.request.header("if-match");
  // A missing header has its own answer, so a client can tell "send a version" from "your version
  // is old".
  if (ifMatch.isEmpty()) return preconditionRequired();
  if (ifMatch != tag)
    return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("stale version"));
  const QJsonValue policy = c.request.json().value(QStringLiteral("policy"));
  // An explicit null is accepted and clears the policy, which mentionCandidates then treats like
  // "everyone". A missing key is Undefined and not null, its text is empty, and it is refused.
  if (!policy.isNull() && policy.toString() != u"everyone" && policy.toString() != u"admins")
    return badRequest(QStringLiteral("bad policy"));
  c.room.room.insert(QStringLiteral("mention_policy"), policy);
  roomChanged(c, QStringLiteral("settings"));
  return Reply::json(QJsonObject{{QStringLiteral("policy"), policy}});
}

Reply putAvatar(Call& c) {
  // Exactly 5 MiB, 5242880 bytes, is still accepted. The bytes are not inspected beyond their
  // size.
  if (c.request.body.isEmpty() || c.request.body.size() > 5 * 1024 * 1024)
    return Reply::problem(422, QStringLiteral("VELK-CHAT-MEDIA-INVALID"), QStringLiteral("bad image"));
  // The bytes live in a table keyed by room id, apart from the room record. The record holds just
  // the has_avatar flag, so the two must change together, here and in deleteAvatar.
  c.data.avatars.insert(idOf(c.room), c.request.body);
  c.room.room.insert(QStringLiteral("has_avatar"), true);
  roomChanged(c, QStringLiteral("settings"));
  return noContent();
}

// Deleting when there is no avatar is not an error: the removal does nothing, and the answer is
// still 204.
Reply deleteAvatar(Call& c) {
  c.data.avatars.remove(idOf(c.room));
  c.room.room.insert(QStringLiteral("has_avatar"), false);
  roomChanged(c, QStringLiteral("settings"));
  return noContent();
}

Reply getAvatar(Call& c) {
  // constFind looks without adding, whereas indexing with [] would leave an empty avatar behind
  // for the room.
  const auto it = c.data.avatars.constFind(idOf(c.room));
  if (it == c.data.avatars.constEnd())
    return Reply::problem(404, QStringLiteral("VELK-CHAT-AVATAR-NOT-FOUND"), QStringLiteral("No avatar"));
  Reply reply;
  // putAvatar keeps no media type, so the bytes go out under the generic one.
  reply.headers.emplaceBack(QByteArray("Content-Type"), "application/octet-stream");
  reply.body = *it;
  return reply;
}

// --- room creation -----------------------------------------------------------------------------

QJsonObject roomRecord(const QString& id, const QString& kind, const QString& name, const QString& user) {
  // The clock is read once, so a new room's activity_at and created_at are equal.
  const QString now = isoNow();
  // The member_count of 0 holds until createRoom has added the people and writes the real number.
  // A last_seq of 0 makes the first message number 1. The my_role and can_manage values follow
  // from the kind.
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

}  // namespace

// Has two paths. A direct room is looked up first and made if there is none, while a group room is
// made on each successful call. Both build the room as a local value, complete it, append it to
// the store and then announce it.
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
    // A direct room needs two different people. A missing user_id reads as empty and stops here
    // too.
    if (peer.isEmpty() || peer == user) return badRequest(QStringLiteral("bad user_id"));
    // Both people are looked for in the members, so it does not matter which of them opened the
    // room first: if A made it with B, a later request from B for A finds the same room.
    for (RoomData& room : data.rooms) {
      if (room.room.value(QStringLiteral("kind")).toString() == u"direct" && isRoomMember(room, user) &&
          isRoomMember(room, peer)) {
        // The caller has asked for this room again, so its id is taken out of their goneFor set
        // before the answer. joinRoom does the same.
        data.goneFor[user].remove(idOf(room));
        return Reply::json(detailOf(room, user));
      }
    }
    RoomData room;
    // The room's stored name is the peer's id. The counter is shared with group rooms and calls,
    // so a direct room numbered 12 may be followed by a group room numbered 13.
    room.room = roomRecord(QStringLiteral("room-dm-%1").arg(data.nextId++), kind, peer, user);
    room.room.insert(QStringLiteral("peer_user_id"), peer);
    putMember(room, newMember(s, user, QStringLiteral("member")));
    putMember(room, newMember(s, peer, QStringLiteral("member")));
    // Must come before the append, which stores a copy; a later change to the local room would not
    // reach the store.
    room.room.insert(QStringLiteral("member_count"), room.members.size());
    data.rooms.append(room);
    // Sent once the room is in the store, so a receiver who asks for it straight away can find it.
    s.publishEvent(
        QStringLiteral("chat.room_updated"),
        QJsonObject{{QStringLiteral("room_id"), idOf(room)}, {QStringLiteral("change"), QStringLiteral("created")}},
        memberIds(room));
    return Reply::json(detailOf(room, user), 201);
  }
  // The permission test below comes after the direct branch, so direct rooms can be opened even
  // when creating rooms is switched off.
  if (kind != u"group") return badRequest(QStringLiteral("bad kind"));
  // The same answer as the can-create question gives (chat_rooms_admin.cpp).
  if (!s.state().value(QStringLiteral("chat.can_create"), true).toBool())
    return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed to create rooms"));
  // A name of blanks counts as missing, and the trimmed form is the one stored.
  const QString name = body.value(QStringLiteral("name")).toString().trimmed();
  if (name.isEmpty()) return badRequest(QStringLiteral("no name"));
  RoomData room;
  room.room = roomRecord(QStringLiteral("room-g-%1").arg(data.nextId++), kind, name, user);
  // Optional settings are copied over the defaults from roomRecord. Null or missing values are
  // skipped, so room_type stays "discussion" unless the body names another.
  for (const char* key : {"description", "visibility", "category", "room_type", "join_requests"}) {
    const QJsonValue v = body.value(QLatin1String(key));
    if (!v.isNull() && !v.isUndefined()) room.room.insert(QLatin1String(key), v);
  }
  putMember(room, newMember(s, user, QStringLiteral("owner")));
  // Entries that are empty or not strings are skipped here, where addMembers would refuse the
  // request.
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

namespace {

// --- mentions and calls ------------------------------------------------------------------------

Reply mentionCandidates(Call& c) {
  const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
  bool ok = true;
  const QString limitText = c.request.queryValue(QStringLiteral("limit"));
  // With no text the default of 20 applies and ok stays true. Text such as "abc" sets ok to false
  // and is refused, as are 0 and 101.
  const int limit = limitText.isEmpty() ? 20 : limitText.toInt(&ok);
  if (!ok || limit < 1 || limit > 100) return badRequest(QStringLiteral("bad limit"));
  QJsonArray members;
  for (const QJsonValue& v : c.room.members) {
    const QJsonObject m = v.toObject();
    // The caller is left out, and since this comes before the count it does not use up a place in
    // the limit.
    if (m.value(QStringLiteral("user_id")).toString() == c.user) continue;
    // An empty query matches everyone; otherwise a part of the display name is enough, in upper or
    // lower case.
    if (!q.isEmpty() && !m.value(QStringLiteral("display_name")).toString().contains(q, Qt::CaseInsensitive)) continue;
    if (members.size() >= limit) break;
    members.append(QJsonObject{{QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                               {QStringLiteral("display_name"), m.value(QStringLiteral("display_name"))}});
  }
  const QString policy = c.room.room.value(QStringLiteral("mention_policy")).toString();
  // Mentioning the whole room is open to everyone unless the policy is "admins". A room with no
  // policy, or with null, therefore allows it.
  const bool all = policy != u"admins" || isAdmin(c.room, c.user);
  return Reply::json(QJsonObject{{QStringLiteral("all_allowed"), all}, {QStringLiteral("members"), members}});
}

// Members ring at their extension when the directory fixture has one ("extension" of the
// member entry); a group room also has its conference number.
Reply callTargets(Call& c) {
  QJsonArray members;
  for (const QJsonValue& v : c.room.members) {
    const QJsonObject m = v.toObject();
    // Nobody calls themselves, so the caller is not offered as a target.
    if (m.value(QStringLiteral("user_id")).toString() == c.user) continue;
    QJsonObject t{{QStringLiteral("user_id"), m.value(QStringLiteral("user_id"))},
                  {QStringLiteral("display_name"), m.value(QStringLiteral("display_name"))}};
    // Without an extension the key is left out, so a client tests for its presence and not for
    // null.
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

// Records a call and marks it as the room's active one. The record has its own entry in the calls
// table, and the room keeps just its id.
Reply startCall(Call& c) {
  const QJsonValue video = c.request.json().value(QStringLiteral("video"));
  if (!video.isBool()) return badRequest(QStringLiteral("bad video"));
  const bool group = c.room.room.value(QStringLiteral("kind")).toString() == u"group";
  // Draws on the same counter as the room ids. The step happens here, before the record is built:
  // with the counter at 7 the id is call-7, and the dial text of a direct call uses 8.
  const QString id = QStringLiteral("call-%1").arg(c.data.nextId++);
  // The starter is the first participant. The end time and the message id are stored as null, so
  // both keys exist from the start.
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
  // A later call in the same room replaces this id, while the earlier record stays in the calls
  // table and can still be read by its own id.
  c.room.room.insert(QStringLiteral("active_call_id"), id);
  roomChanged(c, QStringLiteral("call"));
  return Reply::json(call, 201);
}

// --- the room directory ----------------------------------------------------------------------

bool isPublic(const RoomData& room) { return room.room.value(QStringLiteral("visibility")).toString() == u"public"; }
// A room without the setting reads as false and takes no requests.
bool takesRequests(const RoomData& room) { return room.room.value(QStringLiteral("join_requests")).toBool(); }

// Works across rooms and needs no membership, so it takes the server and user directly. The rows
// come in the order of the store.
Reply directory(DevServer& s, const Request& r, const QString& user) {
  ChatData& data = chatStore(s);
  const QString q = r.queryValue(QStringLiteral("q")).trimmed();
  bool ok = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  // The default is 100 and the accepted range is 1 to 200, wider than for mention candidates.
  const int limit = limitText.isEmpty() ? 100 : limitText.toInt(&ok);
  if (!ok || limit < 1 || limit > 200) return badRequest(QStringLiteral("bad limit"));
  QJsonArray items;
  for (const RoomData& room : data.rooms) {
    if (items.size() >= limit) break;
    const QJsonObject& o = room.room;
    // A private room is listed if it takes requests, because people need to find it in order to
    // ask. A private group that takes none stays hidden, and so do direct rooms.
    if (o.value(QStringLiteral("kind")).toString() != u"group" || !(isPublic(room) || takesRequests(room))) continue;
    const QString name = o.value(QStringLiteral("name")).toString();
    const QString description = o.value(QStringLiteral("description")).toString();
    if (!q.isEmpty() && !name.contains(q, Qt::CaseInsensitive) && !description.contains(q, Qt::CaseInsensitive))
      continue;
    // The pending flag is read through value(), which adds no entry for a room without requests.
    // Text and bool settings that are missing become "" and false, so their keys are present in
    // each row.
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

// Lets the caller in without an admin. The membership test comes first, so a member of a private
// room gets 409 and not 403.
Reply joinRoom(Call& c) {
  if (isRoomMember(c.room, c.user))
    return Reply::problem(409, QStringLiteral("VELK-CHAT-ALREADY-MEMBER"), QStringLiteral("Member already"));
  if (!isPublic(c.room))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-JOIN-NOT-ALLOWED"), QStringLiteral("Ask to join"));
  // Taken before the caller is added. The earlier members get the "members" event, while the
  // joiner is handled by ownViewChanged with "joined".
  const QStringList before = memberIds(c.room);
  putMember(c.room,
            QJsonObject{{QStringLiteral("user_id"), c.user},
                        {QStringLiteral("display_name"), c.user == u"u-demo" ? QStringLiteral("Demo User") : c.user},
                        {QStringLiteral("role"), QStringLiteral("member")},
                        {QStringLiteral("joined_at"), isoNow()},
                        {QStringLiteral("last_read_seq"), 0}});
  // This path does not go through roomChanged, so the stored count has to be refreshed here.
  c.room.room.insert(QStringLiteral("member_count"), c.room.members.size());
  // A request made earlier is settled by joining. Left in place, it would still be listed for the
  // admins to decide on.
  c.data.joinRequests[idOf(c.room)].remove(c.user);
  c.data.goneFor[c.user].remove(idOf(c.room));
  ownViewChanged(c.server, c.room, c.user, QStringLiteral("joined"));
  // In a room that had no members there is nobody else to tell.
  if (!before.isEmpty())
    c.server.publishEvent(
        QStringLiteral("chat.room_updated"),
        QJsonObject{{QStringLiteral("room_id"), idOf(c.room)}, {QStringLiteral("change"), QStringLiteral("members")}},
        before);
  return Reply::json(detailOf(c.room, c.user));
}

// Stores a pending request that decideJoinRequest or cancelJoinRequest later removes. Members are
// turned away first, then rooms that take no requests.
Reply requestJoin(Call& c) {
  if (isRoomMember(c.room, c.user))
    return Reply::problem(409, QStringLiteral("VELK-CHAT-ALREADY-MEMBER"), QStringLiteral("Member already"));
  if (!takesRequests(c.room))
    return Reply::problem(403, QStringLiteral("VELK-CHAT-JOIN-NOT-ALLOWED"), QStringLiteral("No requests"));
  const QJsonValue note = c.request.json().value(QStringLiteral("note"));
  // The note may be missing or null and is then stored as empty text. The length counts UTF-16
  // units: 500 passes and 501 is refused.
  if (!note.isNull() && !note.isUndefined() && (!note.isString() || note.toString().size() > 500))
    return badRequest(QStringLiteral("bad note"));
  // Requests are keyed by user within the room, so asking again replaces the earlier note and time
  // instead of adding a second entry.
  c.data.joinRequests[idOf(c.room)].insert(c.user, QJsonObject{{QStringLiteral("user_id"), c.user},
                                                               {QStringLiteral("display_name"), c.user},
                                                               {QStringLiteral("note"), note.toString()},
                                                               {QStringLiteral("status"), QStringLiteral("pending")},
                                                               {QStringLiteral("created_at"), isoNow()}});
  return noContent();
}

Reply cancelJoinRequest(Call& c) {
  // Removes and tests in one step, so cancelling twice gives 404 the second time.
  if (c.data.joinRequests[idOf(c.room)].remove(c.user) == 0)
    return Reply::problem(404, QStringLiteral("VELK-CHAT-REQUEST-NOT-FOUND"), QStringLiteral("No request"));
  return noContent();
}

// Constructing this constant during static initialization registers the function that adds the
// routes. Room routes are built in layers: inRoom or anyRoom finds the room, adminOnly checks the
// role, and the handler does the work.
const ModuleRegistry::Add kChatRoomManage([](DevServer& server) {
  // The handlers keep this pointer, so the server has to live at least as long as its routes.
  DevServer* s = &server;
  auto userOf = [](const Request& r) { return r.user; };
  const QString room = QStringLiteral("/api/v1/chat/rooms/:room");
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/mention-candidates"), inRoom(s, &mentionCandidates));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/call-targets"), inRoom(s, &callTargets));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/calls"), inRoom(s, &startCall));
  // The path names a call and no room, so inRoom does not fit. The handler goes from the call to
  // its room and checks the membership itself.
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/calls/:call"), [s, userOf](const Request& r) {
    ChatData& data = chatStore(*s);
    const auto it = data.calls.constFind(r.params.value(QStringLiteral("call")));
    if (it == data.calls.constEnd())
      return Reply::problem(404, QStringLiteral("VELK-CHAT-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    // If the call's room can no longer be found, the answer is the same as for a caller who is not
    // a member.
    RoomData* callRoom = data.find(it->value(QStringLiteral("room_id")).toString());
    if (!callRoom || !isRoomMember(*callRoom, userOf(r))) return forbidden();
    return Reply::json(*it);
  });
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/members"), inRoom(s, adminOnly(&addMembers)));
  server.addHandler(QStringLiteral("PATCH"), room, inRoom(s, adminOnly(&patchRoom)));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/archive"),
                    inRoom(s, adminOnly([](Call& c) { return archive(c, true); })));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/archive"),
                    inRoom(s, adminOnly([](Call& c) { return archive(c, false); })));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/owner"), inRoom(s, adminOnly(&transferOwner)));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/join-requests/:user"),
                    inRoom(s, adminOnly(&decideJoinRequest)));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/members/:user/role"),
                    inRoom(s, adminOnly(&memberRole)));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/type"), inRoom(s, adminOnly(&roomType)));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/settings"),
                    inRoom(s, [](Call& c) { return Reply::json(summaryOf(c.room)); }));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/mention-policy"),
                    inRoom(s, adminOnly(&mentionPolicy)));
  // The avatar body is plain image bytes and not JSON, so this route is marked as raw. putAvatar
  // takes the body just as it arrives.
  server.takesRawBody(QStringLiteral("PUT"), room + QStringLiteral("/avatar"));
  server.addHandler(QStringLiteral("PUT"), room + QStringLiteral("/avatar"), inRoom(s, adminOnly(&putAvatar)));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/avatar"), inRoom(s, adminOnly(&deleteAvatar)));
  server.addHandler(QStringLiteral("GET"), room + QStringLiteral("/avatar"), inRoom(s, &getAvatar));
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/chat/blocks/:user"), [s, userOf](const Request& r) {
    const QString target = r.params.value(QStringLiteral("user"));
    if (target == userOf(r)) return badRequest(QStringLiteral("not yourself"));
    // The blocked ids form a set, so repeating the request changes nothing and answers 204 again.
    // The target is not checked against any list of users.
    chatStore(*s).blocks[userOf(r)].insert(target);
    return noContent();
  });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/chat/blocks/:user"),
                    [s, userOf](const Request& r) {
                      // Unblocking someone who was not blocked also answers 204.
                      chatStore(*s).blocks[userOf(r)].remove(r.params.value(QStringLiteral("user")));
                      return noContent();
                    });
  // There is no room yet to resolve, so createRoom gets the server, the request and the caller
  // directly.
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/rooms"),
                    [s, userOf](const Request& r) { return createRoom(*s, r, userOf(r)); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/chat/directory"),
                    [s, userOf](const Request& r) { return directory(*s, r, userOf(r)); });
  // The next routes are for people who are not in the room yet, so they use anyRoom. joinRoom and
  // requestJoin do their own membership test.
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/join"), anyRoom(s, &joinRoom));
  server.addHandler(QStringLiteral("POST"), room + QStringLiteral("/join-requests"), anyRoom(s, &requestJoin));
  server.addHandler(QStringLiteral("DELETE"), room + QStringLiteral("/join-requests"), anyRoom(s, &cancelJoinRequest));
});

}  // namespace
}  // namespace tarn::devserver
