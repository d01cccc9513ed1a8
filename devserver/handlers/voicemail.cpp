// Voicemail: personal and shared mailboxes, their messages, claims, members, greetings, PIN and
// settings.
//
//   GET    /api/v1/voicemail/mailboxes?limit=&cursor=     {"items": [mailbox], "next_cursor"}: the
//                                                         bearer's own and the shared ones it is a
//                                                         member of (every one with "voicemail:read"),
//                                                         with "my_role" for its role in a shared one
//   POST   /api/v1/voicemail/mailboxes {7 keys}           the new mailbox of the bearer's own
//                                                         extension (another one: 403); 409
//                                                         VELK-VM-MAILBOX-EXISTS
//   GET    /api/v1/voicemail/mailboxes/:id                the mailbox (owner or member; else 403)
//   PATCH  /api/v1/voicemail/mailboxes/:id {5 keys}       If-Match "v<version>" (428 without, 412
//                                                         when stale); 422 VELK-VM-SETTINGS-INVALID,
//                                                         VELK-VM-EMAIL-NO-ADDRESS
//   PUT    /api/v1/voicemail/mailboxes/:id/pin {current_pin, new_pin}  204; 422 VELK-VM-PIN-WEAK,
//                                                         403 VELK-VM-PIN-WRONG (the third in a row
//                                                         locks: 423 VELK-VM-MAILBOX-LOCKED), 429
//                                                         VELK-VM-PIN-THROTTLED by state
//   GET    /api/v1/voicemail/mailboxes/:id/members?limit=&cursor=   {"items": [member], "next_cursor"}
//   GET    /api/v1/voicemail/mailboxes/:id/greetings      {"items": [greeting]}
//   GET|PUT|DELETE /api/v1/voicemail/mailboxes/:id/greetings/:kind   the WAV; PUT takes a RIFF/WAVE
//                                                         body of 45 bytes to 5 MiB (else 422
//                                                         VELK-VM-GREETING-INVALID) and answers the
//                                                         greeting; kinds unavailable, busy, away, name
//   GET    /api/v1/voicemail/mailboxes/:id/messages?limit=&filter=folder:eq:<f>&cursor=
//                                                         {"items": [message], "next_cursor"}
//   GET    /api/v1/voicemail/shared-mailboxes?limit=&cursor=   the shared mailboxes the bearer is a
//                                                         member of, with "my_role"
//   PATCH  /api/v1/voicemail/messages/:id  {"folder"}     the moved message; 400 for another folder
//   DELETE /api/v1/voicemail/messages/:id                 204 (shared: the claimer or a supervisor)
//   POST   /api/v1/voicemail/messages/:id/claim|release   the message; 409 VELK-VM-CLAIM-TAKEN when
//                                                         someone else holds it (release: when it is
//                                                         not held, or held by another member and the
//                                                         bearer is no supervisor: 403)
//   GET    /api/v1/voicemail/messages/:id/transcript      the transcript; 404 when there is none
//   GET    /api/v1/voicemail/messages/:id/audio           the stored audio bytes
// Changes in a shared mailbox go to its members as "voicemail.shared_changed" events
// {extension_id, message_id, change, claimed_by_user_id}.
// The data is the fixture's "voicemail" ({mailboxes, messages: {mailbox id: [message]},
// members: {mailbox id: [member]}, pins: {mailbox id: pin}, transcripts: {message id: transcript},
// audio: {message id: base64}}); what changes is kept in the state, and a box's "new_messages"
// follows it. Every route answers 401 without a valid bearer token; a mailbox or message the
// bearer may not open 403; an unknown one 404. Lists page as offset_paging.h says (cursor
// "o<offset>", limit 1..200, 400 otherwise).
//
// State (GET/POST /_control/state):
//   "vm.folders":  {message id: folder} moves made
//   "vm.deleted":  list of deleted message ids
//   "vm.claims":   {message id: user id, "" when released} claims made
//   "vm.boxes":    {mailbox id: keys changed}, "vm.created": [mailbox] made by POST
//   "vm.pins":     {mailbox id: pin} set; "vm.pin_failures": {mailbox id: n}
//   "vm.pin_throttled": true: the PIN route answers 429
//   "vm.greetings": {mailbox id: {kind: {duration_ms, size_bytes, updated_at, audio: base64}}}
//   "vm.create_forbidden": true: POST mailboxes answers 403
//   "vm.shared_endless": true: the shared list always has a next cursor; "vm.shared_empty_cursor":
//                  true: its first page answers "" as the next cursor
//   "vm.generated_members": {mailbox id: n} n more members ("gen-<i>")
//   "vm.unavailable": true: the mailbox list answers 503
//   "vm.generated_new": {mailbox id: n} n more new messages in that mailbox ("gen-<box>-<i>")
//   "vm.disabled": list of mailbox ids listed with "enabled": false
//   "vm.transcript_status": {message id: status} the message listed with that "transcript_status"
//   "vm.audio":    {message id: base64 of the audio, or "mp3" for a short silent MP3, or "garbage"}
//                  (else the fixture's "audio" of the same form, else a 440 Hz tone of the
//                  message's length, at most 60 s, as 8 kHz 16-bit WAV)
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/offset_paging.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarn::devserver {
namespace {

// Replies shared by the handlers below. The detail text of notFound() speaks of a message, so
// openBox() and the greeting routes build their own 404 with the same code and fitting words.
Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such message")); }
Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not yours")); }
// A 204 carries no body, so only the status is set here.
Reply noContent() {
  Reply reply;
  reply.status = 204;
  return reply;
}
// UTC with milliseconds, as in "2026-01-05T08:00:00.000Z". It is used for updated_at, created_at
// and the time of a claim.
QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// The accepted values of :kind. greetingsOf() also walks this list, so its order is the order in
// which clients see the greetings.
const QStringList kGreetingKinds{QStringLiteral("unavailable"), QStringLiteral("busy"), QStringLiteral("away"),
                                 QStringLiteral("name")};

// Reads the fixture afresh on each call and gives an empty object when the section is absent. The
// fixture is the starting point and is not written here: a change goes into the state, and the
// readers below lay the state over the fixture.
QJsonObject data(DevServer& s) { return s.fixtureData().value(QStringLiteral("voicemail")).toObject(); }
// Gives a copy, empty when the key is unset or not a map. A handler that changes the copy must
// insert it back into s.state() under the same key, or the change is lost.
QVariantMap stateMap(DevServer& s, const char* key) { return s.state().value(QLatin1String(key)).toMap(); }

// One page of `items` at the request's cursor; `limit` defaults to `fallback`; `more` makes a list
// that never ends. None for a bad limit or cursor.
std::optional<QJsonObject> page(const QList<QJsonObject>& items, const Request& r, int fallback, bool more = false) {
  // requestedPage() works on a JSON array, so the list is converted first. The whole list goes in,
  // already filtered, because the cursor is an offset into exactly this list: the same filter and
  // order must apply on the next request or the pages shift.
  QJsonArray all;
  for (const QJsonObject& o : items) all.append(o);
  return requestedPage(r, all, {.defaultLimit = fallback}, more);
}
// Turns the missing page of a bad limit or cursor into the 400, so that list handlers can pass the
// result of page() straight through.
Reply pageReply(const std::optional<QJsonObject>& page) {
  return page ? Reply::json(*page)
              : Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
}

// The fixture's members of the box first, then the generated ones. A box unknown to both gives an
// empty list, which is also the answer for a personal mailbox without members.
QList<QJsonObject> membersOf(DevServer& s, const QString& box) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : data(s).value(QStringLiteral("members")).toObject().value(box).toArray())
    out.append(v.toObject());
  // An absent entry reads as 0 and adds nobody. With {"mbx-1": 2} the box gains gen-0 and gen-1,
  // both with the plain "member" role, so a long list can be paged without a large fixture.
  const int generated = stateMap(s, "vm.generated_members").value(box).toInt();
  for (int i = 0; i < generated; ++i)
    out.append(QJsonObject{{QStringLiteral("added_at"), QStringLiteral("2026-02-01T10:00:00Z")},
                           {QStringLiteral("display_name"), QStringLiteral("Member %1").arg(i)},
                           {QStringLiteral("email"), QStringLiteral("gen-%1@example.test").arg(i)},
                           {QStringLiteral("notify"), false},
                           {QStringLiteral("role"), QStringLiteral("member")},
                           {QStringLiteral("user_id"), QStringLiteral("gen-%1").arg(i)}});
  return out;
}

// The role of the user in the box, or an empty string when the user is not a member. mailboxes()
// relies on the empty string to leave "my_role" out. The first entry with the user's id decides.
QString roleOf(DevServer& s, const QString& box, const QString& user) {
  for (const QJsonObject& m : membersOf(s, box))
    if (m.value(QStringLiteral("user_id")).toString() == user) return m.value(QStringLiteral("role")).toString();
  return {};
}

// The user ids that sharedChanged() hands over as the recipients of an event. The user who made
// the change is among them when it is a member.
QStringList memberIds(DevServer& s, const QString& box) {
  QStringList out;
  for (const QJsonObject& m : membersOf(s, box)) out.append(m.value(QStringLiteral("user_id")).toString());
  return out;
}

// The mailbox's messages with the moves, deletes and claims made.
QList<QJsonObject> messagesOf(DevServer& s, const QString& mailbox) {
  // The state maps are read once before the loop, as stateMap() builds a copy on each call.
  const QVariantMap folders = stateMap(s, "vm.folders");
  const QVariantMap claims = stateMap(s, "vm.claims");
  const QVariantMap transcriptStatus = stateMap(s, "vm.transcript_status");
  const QStringList deleted = s.state().value(QStringLiteral("vm.deleted")).toStringList();
  QList<QJsonObject> out;
  for (const QJsonValue& v : data(s).value(QStringLiteral("messages")).toObject().value(mailbox).toArray()) {
    QJsonObject m = v.toObject();
    const QString id = m.value(QStringLiteral("id")).toString();
    // A deleted message is dropped before anything else is laid over it, so it is missing from the
    // lists, from the counts in mailboxes() and from findMessage() alike.
    if (deleted.contains(id)) continue;
    if (folders.contains(id)) m.insert(QStringLiteral("folder"), folders.value(id).toString());
    if (transcriptStatus.contains(id))
      m.insert(QStringLiteral("transcript_status"), transcriptStatus.value(id).toString());
    // An entry here replaces the fixture's claim completely. It is a map of "by" and "at"; an
    // empty "by" stands for a release and puts null into both fields. That is why a release is
    // stored and not erased: without the entry, a claim made in the fixture would show again.
    if (claims.contains(id)) {
      const QVariantMap claim = claims.value(id).toMap();
      const QString by = claim.value(QStringLiteral("by")).toString();
      m.insert(QStringLiteral("claimed_by_user_id"), by.isEmpty() ? QJsonValue() : QJsonValue(by));
      m.insert(QStringLiteral("claimed_at"), by.isEmpty() ? QJsonValue() : QJsonValue(claim.value("at").toString()));
    }
    out.append(m);
  }
  // The mailbox id is part of the generated message id, as in "gen-mbx-1-0", because findMessage()
  // looks a message up by its id alone and two mailboxes may both have generated messages.
  const int generated = stateMap(s, "vm.generated_new").value(mailbox).toInt();
  for (int i = 0; i < generated; ++i)
    out.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("gen-%1-%2").arg(mailbox).arg(i)},
                           {QStringLiteral("folder"), QStringLiteral("new")},
                           {QStringLiteral("received_at"), QStringLiteral("2026-01-05T08:00:00Z")},
                           {QStringLiteral("duration_ms"), 3000},
                           {QStringLiteral("email_state"), QStringLiteral("none")},
                           {QStringLiteral("mailbox_id"), mailbox},
                           {QStringLiteral("size_bytes"), 48000},
                           {QStringLiteral("urgent"), false},
                           {QStringLiteral("version"), 1}});
  return out;
}

// Every mailbox (the fixture's and those made by POST) with its changes, counts and the user's role.
QList<QJsonObject> mailboxes(DevServer& s, const QString& user) {
  // The boxes are put together in layers: fixture and created ones first, then the changed keys,
  // then the forced "enabled", then the counts and the role. A later layer wins over an earlier
  // one. Everything is worked out again on each call, so the result matches the state at that
  // moment.
  const QJsonObject listed = data(s).value(QStringLiteral("messages")).toObject();
  const QVariantMap changes = stateMap(s, "vm.boxes");
  QList<QJsonObject> all;
  for (const QJsonValue& v : data(s).value(QStringLiteral("mailboxes")).toArray()) all.append(v.toObject());
  for (const QVariant& v : s.state().value(QStringLiteral("vm.created")).toList())
    all.append(QJsonObject::fromVariantMap(v.toMap()));
  for (QJsonObject& box : all) {
    const QString id = box.value(QStringLiteral("id")).toString();
    const QVariantMap changed = changes.value(id).toMap();
    // The stored keys overwrite those of the box one by one, and keys that were never changed keep
    // their first value. A null stored by PATCH, such as a cleared notify_email, comes back as
    // null.
    for (auto it = changed.begin(); it != changed.end(); ++it) box.insert(it.key(), QJsonValue::fromVariant(*it));
    // Applied after the changed keys, so a box in this list shows as disabled even after a PATCH
    // that set "enabled" to true.
    if (s.state().value(QStringLiteral("vm.disabled")).toStringList().contains(id))
      box.insert(QStringLiteral("enabled"), false);
    // The counts are taken from the messages only when the fixture has an entry for the box, even
    // an empty one. Other boxes keep the numbers they carry, for instance the new_messages of 0
    // that POST gives a new mailbox.
    if (listed.contains(id)) {
      const QList<QJsonObject> messages = messagesOf(s, id);
      // Counts the messages in one folder after moves and deletes. Moving one message from "new"
      // to "old" therefore changes new_messages from 3 to 2 and old_messages from 1 to 2 without
      // any counter being stored.
      const auto in = [&](const char* folder) {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const QJsonObject& m) {
          return m.value(QStringLiteral("folder")).toString() == QLatin1String(folder);
        }));
      };
      box.insert(QStringLiteral("new_messages"), in("new"));
      box.insert(QStringLiteral("old_messages"), in("old"));
    }
    // Membership is looked up for shared boxes only. The key is added just when there is a role,
    // because mayOpen(), the shared list and the claim routes test for the presence of "my_role"
    // and not for its value.
    const QString role = box.value(QStringLiteral("shared")).toBool() ? roleOf(s, id, user) : QString();
    if (!role.isEmpty()) box.insert(QStringLiteral("my_role"), role);
  }
  return all;
}

// Searches the finished boxes, so the copy returned has the changes, counts and the role of this
// user. Changing the copy does not change the mailbox; changeBox() does that.
std::optional<QJsonObject> findBox(DevServer& s, const QString& id, const QString& user) {
  for (const QJsonObject& b : mailboxes(s, user))
    if (b.value(QStringLiteral("id")).toString() == id) return b;
  return std::nullopt;
}

// Owner or member. The user must not be empty: a box without owner_user_id reads as an empty owner
// and would match. The handlers meet this by answering 401 before they get here. The empty box
// that findMessage() may return has neither key and is refused.
bool mayOpen(const QJsonObject& box, const QString& user) {
  return box.value(QStringLiteral("owner_user_id")).toString() == user || box.contains(QStringLiteral("my_role"));
}

// The console's media browser reads any mailbox with "voicemail:read" (reading only).
bool mayRead(DevServer& s, const QJsonObject& box, const QString& user) {
  // The grant is looked up only when the user is neither owner nor member. Routes that change
  // something, and the reads of a single mailbox, its members, greetings and transcripts, use
  // mayOpen() and do not accept this grant.
  return mayOpen(box, user) || adminHoldsAny(s, user, {"voicemail:read"});
}

// A message together with its mailbox, since the right to open or change a message depends on the
// box. Both are copies taken at lookup; a handler that changes the state must update the message
// here too if it sends it back.
struct Found {
  QJsonObject message;
  QJsonObject box;
};

// Finds a message by id without knowing its mailbox, by going through the boxes that have an entry
// in the fixture's "messages". It sees the same overlaid messages as the lists do. The user does
// not limit the search, it only fills in the role; the caller must check access before it uses the
// result.
std::optional<Found> findMessage(DevServer& s, const QString& id, const QString& user) {
  for (const QString& mailbox : data(s).value(QStringLiteral("messages")).toObject().keys())
    for (const QJsonObject& m : messagesOf(s, mailbox))
      if (m.value(QStringLiteral("id")).toString() == id) {
        // The fixture may hold messages for a mailbox that is not defined. An empty box then
        // stands in, and the access checks answer 403 for it.
        const std::optional<QJsonObject> box = findBox(s, mailbox, user);
        return Found{m, box.value_or(QJsonObject())};
      }
  return std::nullopt;
}

// Merges the keys into what was changed earlier, so locking a box after a PATCH keeps the patched
// settings. It writes exactly the keys given: the version and updated_at move on only when the
// caller passes them, as the PATCH handler does.
void changeBox(DevServer& s, const QString& id, const QJsonObject& keys) {
  QVariantMap all = stateMap(s, "vm.boxes");
  QVariantMap changed = all.value(id).toMap();
  for (auto it = keys.begin(); it != keys.end(); ++it) changed.insert(it.key(), it.value().toVariant());
  all.insert(id, changed);
  s.state().insert(QStringLiteral("vm.boxes"), all);
}

// Tells the members of a shared box about a change and does nothing for a personal one, so callers
// need not check. Call it after the state has been written: a client that fetches the message
// again on the event must find the change.
void sharedChanged(DevServer& s, const Found& f, const QString& change, const QJsonValue& claimedBy) {
  if (!f.box.value(QStringLiteral("shared")).toBool()) return;
  s.publishEvent(QStringLiteral("voicemail.shared_changed"),
                 {{QStringLiteral("extension_id"), f.box.value(QStringLiteral("extension_id"))},
                  {QStringLiteral("message_id"), f.message.value(QStringLiteral("id"))},
                  {QStringLiteral("change"), change},
                  {QStringLiteral("claimed_by_user_id"), claimedBy}},
                 memberIds(s, f.box.value(QStringLiteral("id")).toString()));
}

// Builds a complete WAV in memory: a 44-byte header and then mono 16-bit samples. At 8 kHz there
// are 8 frames per millisecond, so 3000 ms gives 24000 frames and 48000 bytes of sound. Lengths
// are held between 500 and 60000 ms; a message without a duration gets half a second, and a very
// long one stays below 1 MB.
QByteArray toneWav(qint64 durationMs) {
  const qint64 frames = std::clamp<qint64>(durationMs, 500, 60000) * 8;
  QByteArray out(44 + 2 * frames, '\0');
  // WAV numbers are little-endian whatever the host uses, so they go through these helpers. Both
  // write in place and do not grow the buffer, which is why it gets its full size above.
  auto put32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); };
  auto put16 = [&](int at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); };
  out.replace(0, 4, "RIFF");
  // The RIFF size leaves out the 8 bytes of "RIFF" and the size field itself: 44 - 8 = 36, plus
  // the samples.
  put32(4, quint32(36 + 2 * frames));
  out.replace(8, 8, "WAVEfmt ");
  // The format chunk: 16 bytes long, format 1 for PCM, one channel, 8000 frames a second. The byte
  // rate is 8000 * 1 * 2 = 16000 and the block size 1 * 2 = 2, so these two must change along with
  // the rate, the channels or the sample width.
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, 8000);
  put32(28, 16000);
  put16(32, 2);
  put16(34, 16);
  out.replace(36, 4, "data");
  put32(40, quint32(2 * frames));
  // Samples start right behind the header, two bytes apart. The peak of 8000 is well inside the
  // 16-bit range of 32767. Negative values pass through qint16 to quint16, which keeps their two's
  // complement bits.
  for (qint64 i = 0; i < frames; ++i)
    put16(int(44 + 2 * i), quint16(qint16(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / 8000)))));
  return out;
}

// About a second of silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, mono).
QByteArray silentMp3() {
  // A frame of this kind has 144 * 128000 / 44100 = 417 whole bytes when it is not padded,
  // including the 4 header bytes set below. The zeros behind the header hold no sound data, so the
  // frame decodes to silence.
  QByteArray frame(417, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);
  frame[2] = char(0x90);
  frame[3] = char(0xC4);
  QByteArray out;
  // A frame carries 1152 samples, so 38 of them make 43776 samples, or 0.99 s at 44.1 kHz, in
  // 15846 bytes.
  for (int i = 0; i < 38; ++i) out += frame;
  return out;
}

// Reads one audio value of the state or the fixture. The two words are checked first, because they
// would otherwise be taken for base64. "garbage" gives bytes that no player can decode, which lets
// a client's error path be exercised.
QByteArray storedAudio(const QString& value) {
  if (value == u"mp3") return silentMp3();
  if (value == u"garbage") return QByteArrayLiteral("this is not audio at all, only text");
  return QByteArray::fromBase64(value.toLatin1());
}

// The length of a PCM WAV's data in milliseconds, or none when the header is not one.
std::optional<qint64> wavDurationMs(const QByteArray& wav) {
  // The size check comes first, since the byte rate is read from offset 28 without another check.
  // A header of exactly 44 bytes passes and gives a length of 0, so a caller that needs sound must
  // also check the size.
  if (wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return std::nullopt;
  const quint32 byteRate = qFromLittleEndian<quint32>(wav.constData() + 28);
  // A byte rate of 0 would divide by zero below.
  if (byteRate == 0) return std::nullopt;
  // Takes everything after the first 44 bytes as sound, so the samples must follow a plain header
  // directly. For 48044 bytes at 16000 bytes a second this is 48000 * 1000 / 16000 = 3000 ms. The
  // 64-bit product keeps large files from overflowing.
  return qint64(wav.size() - 44) * 1000 / byteRate;
}

// Lists what was uploaded for the box, in the order of kGreetingKinds and not in upload order. The
// audio itself is left out; clients fetch it by kind. A kind that was never set, or was deleted,
// is absent.
QJsonArray greetingsOf(DevServer& s, const QString& box) {
  const QVariantMap stored = stateMap(s, "vm.greetings").value(box).toMap();
  QJsonArray out;
  for (const QString& kind : kGreetingKinds) {
    if (!stored.contains(kind)) continue;
    const QVariantMap g = stored.value(kind).toMap();
    out.append(QJsonObject{{QStringLiteral("duration_ms"), g.value(QStringLiteral("duration_ms")).toLongLong()},
                           {QStringLiteral("kind"), kind},
                           {QStringLiteral("size_bytes"), g.value(QStringLiteral("size_bytes")).toLongLong()},
                           {QStringLiteral("updated_at"), g.value(QStringLiteral("updated_at")).toString()}});
  }
  return out;
}

// The bearer's mailbox of the route's :id: the mailbox, or the reply that refuses it.
struct BoxAccess {
  std::optional<QJsonObject> box;
  Reply refusal;
};
// The common entry of the mailbox routes. The order decides the status: no user gives 401, an
// unknown id 404, and a box of somebody else 403. With readOnly the "voicemail:read" grant is
// enough; leave it false for a route that changes anything.
BoxAccess openBox(DevServer& s, const Request& r, bool readOnly = false) {
  const QString user = s.bearerUser(r);
  if (user.isEmpty()) return {std::nullopt, unauthorized()};
  std::optional<QJsonObject> box = findBox(s, r.params.value(QStringLiteral("id")), user);
  if (!box)
    return {std::nullopt, Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such mailbox"))};
  if (!(readOnly ? mayRead(s, *box, user) : mayOpen(*box, user))) return {std::nullopt, forbidden()};
  return {box, {}};
}

const ModuleRegistry::Add kVoicemail([](DevServer& server) {
  // The handlers keep this pointer and run long after this function has returned, so the server
  // must outlive them.
  DevServer* s = &server;
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/messages/:id/audio"), [s](const Request& r) {
        const QString user = s->bearerUser(r);
        if (user.isEmpty()) return unauthorized();
        const QString id = r.params.value(QStringLiteral("id"));
        const std::optional<Found> f = findMessage(*s, id, user);
        if (!f) return notFound();
        if (!mayRead(*s, f->box, user)) return forbidden();
        // The state comes before the fixture, so a test can replace the sound of one message while
        // the server runs. The tone is the last resort, which means that any message that can be
        // found has audio.
        const QVariantMap stored = stateMap(*s, "vm.audio");
        const QJsonObject fixture = data(*s).value(QStringLiteral("audio")).toObject();
        Reply reply;
        if (stored.contains(id))
          reply.body = storedAudio(stored.value(id).toString());
        else if (fixture.contains(id))
          reply.body = storedAudio(fixture.value(id).toString());
        else
          reply.body = toneWav(qint64(f->message.value(QStringLiteral("duration_ms")).toDouble()));
        // One neutral type for every source, as the body may be WAV, MP3 or plain text. A client
        // has to recognize the format from the bytes.
        reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")});
        return reply;
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    // Checked after the token, so a client without a valid one still gets 401 while the list is
    // switched off.
    if (s->state().value(QStringLiteral("vm.unavailable")).toBool())
      return Reply::problem(503, QStringLiteral("VELK-UNAVAILABLE"), QStringLiteral("Voicemail is unavailable"));
    // The bearer's own and the shared ones it belongs to; every one for a holder of
    // "voicemail:read" (the console's media browser).
    QList<QJsonObject> mine = mailboxes(*s, user);
    // Filtering happens before paging. Done afterwards, pages would come out short and their
    // offsets would count boxes the bearer may not see.
    mine.removeIf([&](const QJsonObject& box) { return !mayRead(*s, box, user); });
    return pageReply(page(mine, r, 200));
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/voicemail/mailboxes"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    if (s->state().value(QStringLiteral("vm.create_forbidden")).toBool()) return forbidden();
    const QJsonObject body = r.json();
    const QString extension = body.value(QStringLiteral("extension_id")).toString();
    // The keys must be present, but their values may be null: contains() is true for a null. The
    // detail of the 400 names the first missing key in this order.
    for (const char* key :
         {"email_mode", "enabled", "extension_id", "max_messages", "notify_email", "retention_days", "shared"})
      if (!body.contains(QLatin1String(key)))
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QLatin1String(key));
    // The empty extension has to be refused before the comparison below. A user without a SIP
    // profile has an empty extension of its own, and the two empty strings would match.
    if (extension.isEmpty() || !body.value(QStringLiteral("enabled")).isBool())
      return Reply::problem(422, QStringLiteral("VELK-VM-SETTINGS-INVALID"), QStringLiteral("extension_id"));
    // Only the bearer's own extension (as the SIP profile names it).
    const QString own = s->fixtureData()
                            .value(QStringLiteral("sip_setup"))
                            .toObject()
                            .value(QStringLiteral("users"))
                            .toObject()
                            .value(user)
                            .toObject()
                            .value(QStringLiteral("extension_id"))
                            .toString();
    if (extension != own) return forbidden();
    // Looks through the boxes of all owners, not just the bearer's, so an extension has at most
    // one mailbox made through this route.
    for (const QJsonObject& b : mailboxes(*s, user))
      if (b.value(QStringLiteral("extension_id")).toString() == extension)
        return Reply::problem(409, QStringLiteral("VELK-VM-MAILBOX-EXISTS"), QStringLiteral("Exists"));
    // A new id, also when a mailbox of another owner already has the extension's usual one.
    QString id = QStringLiteral("mbx-") + extension.section(u'-', -1);
    for (int n = 2; findBox(*s, id, user); ++n)
      id = QStringLiteral("mbx-%1-%2").arg(extension.section(u'-', -1)).arg(n);
    const QString at = now();
    // The extension and "enabled" come from the request, the other settings start from fixed
    // values. Version 1 is what the first PATCH must name in If-Match. As pin_set is false, the
    // first PIN can be set without a current one.
    QJsonObject box{{QStringLiteral("created_at"), at},
                    {QStringLiteral("email_mode"), QStringLiteral("off")},
                    {QStringLiteral("enabled"), body.value(QStringLiteral("enabled")).toBool()},
                    {QStringLiteral("extension_id"), extension},
                    {QStringLiteral("extension_number"), extension.section(u'-', -1)},
                    {QStringLiteral("id"), id},
                    {QStringLiteral("locked"), false},
                    {QStringLiteral("max_messages"), 100},
                    {QStringLiteral("new_messages"), 0},
                    {QStringLiteral("owner_user_id"), user},
                    {QStringLiteral("pin_must_change"), false},
                    {QStringLiteral("pin_set"), false},
                    {QStringLiteral("retention_days"), 30},
                    {QStringLiteral("shared"), false},
                    {QStringLiteral("updated_at"), at},
                    {QStringLiteral("version"), 1}};
    // Appending to the list is enough to create the box: mailboxes() reads it on the next call,
    // and later changes go to "vm.boxes" and not into this entry.
    QVariantList created = s->state().value(QStringLiteral("vm.created")).toList();
    created.append(box.toVariantMap());
    s->state().insert(QStringLiteral("vm.created"), created);
    return Reply::json(box, 201);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes/:id"), [s](const Request& r) {
    BoxAccess a = openBox(*s, r);
    return a.box ? Reply::json(*a.box) : a.refusal;
  });
  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/voicemail/mailboxes/:id"), [s](const Request& r) {
    BoxAccess a = openBox(*s, r);
    if (!a.box) return a.refusal;
    const QByteArray ifMatch = r.header(QByteArrayLiteral("if-match"));
    if (ifMatch.isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match"));
    const qint64 version = a.box->value(QStringLiteral("version")).toInteger();
    // The header must match to the letter, quotes included: for version 3 it is "v3" in double
    // quotes. Since a successful PATCH raises the version, the second of two clients that read the
    // same version gets 412 and does not overwrite the first.
    if (ifMatch != "\"v" + QByteArray::number(version) + '"')
      return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("Changed meanwhile"));
    const QJsonObject body = r.json();
    static const QStringList modes{QStringLiteral("off"), QStringLiteral("notify"), QStringLiteral("attach"),
                                   QStringLiteral("attach_delete")};
    // Collects the accepted settings. Nothing is stored until all checks have passed, so a refused
    // request leaves the mailbox as it was.
    QJsonObject keys;
    const QJsonValue mode = body.value(QStringLiteral("email_mode"));
    // For email_mode a null counts as not sent. For notify_email below it is a value of its own
    // that clears the address.
    if (!mode.isUndefined() && !mode.isNull()) {
      if (!modes.contains(mode.toString()))
        return Reply::problem(422, QStringLiteral("VELK-VM-SETTINGS-INVALID"), QStringLiteral("email_mode"));
      keys.insert(QStringLiteral("email_mode"), mode);
    }
    const QJsonValue email = body.value(QStringLiteral("notify_email"));
    if (!email.isUndefined()) {
      static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
      if (!email.isNull() && !(email.isString() && address.match(email.toString()).hasMatch()))
        return Reply::problem(422, QStringLiteral("VELK-VM-SETTINGS-INVALID"), QStringLiteral("notify_email"));
      keys.insert(QStringLiteral("notify_email"), email);
    }
    for (const char* key : {"enabled", "max_messages", "retention_days"}) {
      const QJsonValue v = body.value(QLatin1String(key));
      if (v.isUndefined() || v.isNull()) continue;
      // "enabled" must be a boolean and the other two must be numbers. For {"enabled": 1} the key
      // asks for a boolean and the value is none, so the first half refuses it. For
      // {"max_messages": "5"} the first half finds no conflict and the second refuses the string.
      // Comparing with a string_view compares the text, not the pointers.
      if ((key == std::string_view("enabled")) != v.isBool() || (!v.isBool() && !v.isDouble()))
        return Reply::problem(422, QStringLiteral("VELK-VM-SETTINGS-INVALID"), QLatin1String(key));
      keys.insert(QLatin1String(key), v);
    }
    // The rule on the address applies to the settings as they will be, so each one comes from the
    // request if sent and from the box otherwise. With "off" and no address stored, {"email_mode":
    // "notify"} alone is refused, but passes together with an address. Clearing the address while
    // the mode stays "attach" is refused as well.
    const QString finalMode = keys.value(QStringLiteral("email_mode")).toString(a.box->value("email_mode").toString());
    const QJsonValue finalEmail =
        keys.contains(QStringLiteral("notify_email")) ? keys.value("notify_email") : a.box->value("notify_email");
    if (finalMode != u"off" && finalEmail.toString().isEmpty())
      return Reply::problem(422, QStringLiteral("VELK-VM-EMAIL-NO-ADDRESS"), QStringLiteral("notify_email"));
    keys.insert(QStringLiteral("version"), version + 1);
    keys.insert(QStringLiteral("updated_at"), now());
    changeBox(*s, a.box->value(QStringLiteral("id")).toString(), keys);
    // Reads the box again so that the reply has the new version, which the client needs for its
    // next If-Match. The box was found above and this route removes none, so the lookup succeeds.
    return Reply::json(*findBox(*s, a.box->value(QStringLiteral("id")).toString(), s->bearerUser(r)));
  });
  server.addHandler(
      QStringLiteral("PUT"), QStringLiteral("/api/v1/voicemail/mailboxes/:id/pin"), [s](const Request& r) {
        BoxAccess a = openBox(*s, r);
        if (!a.box) return a.refusal;
        const QString id = a.box->value(QStringLiteral("id")).toString();
        // The lock comes before the throttle: a locked box answers 423 also while
        // "vm.pin_throttled" is set. Neither case counts as a failed attempt.
        if (a.box->value(QStringLiteral("locked")).toBool())
          return Reply::problem(423, QStringLiteral("VELK-VM-MAILBOX-LOCKED"), QStringLiteral("Locked"));
        if (s->state().value(QStringLiteral("vm.pin_throttled")).toBool())
          return Reply::problem(429, QStringLiteral("VELK-VM-PIN-THROTTLED"), QStringLiteral("Try later"));
        const QJsonObject body = r.json();
        const QJsonValue current = body.value(QStringLiteral("current_pin"));
        const QJsonValue next = body.value(QStringLiteral("new_pin"));
        // current_pin must be sent even when there is no PIN yet; null is the way to say so. A
        // malformed request ends here and is not counted as a wrong PIN.
        if (current.isUndefined() || !next.isString() || !(current.isNull() || current.isString()))
          return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("current_pin, new_pin"));
        QVariantMap pins = stateMap(*s, "vm.pins");
        // A PIN set through this route or the state hides the fixture's one. Without either, the
        // stored PIN is empty.
        const QString stored = pins.contains(id)
                                   ? pins.value(id).toString()
                                   : data(*s).value(QStringLiteral("pins")).toObject().value(id).toString();
        // The current PIN is compared only when the box has one. A null reads as an empty string
        // and so counts as a wrong PIN here. This comes before the check of the new PIN: a wrong
        // current PIN is counted even if the new one is too weak.
        if (a.box->value(QStringLiteral("pin_set")).toBool() && current.toString() != stored) {
          QVariantMap failures = stateMap(*s, "vm.pin_failures");
          const int count = failures.value(id).toInt() + 1;
          failures.insert(id, count);
          s->state().insert(QStringLiteral("vm.pin_failures"), failures);
          // The count is stored before this test, so the attempt that brings it to 3 locks the box
          // and already answers 423 itself; the two before it answer 403. Later attempts stop at
          // the lock check above.
          if (count >= 3) {
            changeBox(*s, id, {{QStringLiteral("locked"), true}});
            return Reply::problem(423, QStringLiteral("VELK-VM-MAILBOX-LOCKED"), QStringLiteral("Locked"));
          }
          return Reply::problem(403, QStringLiteral("VELK-VM-PIN-WRONG"), QStringLiteral("Wrong PIN"));
        }
        static const QRegularExpression digits(QStringLiteral("^\\d{4,10}$"));
        const QString pin = next.toString();
        const bool sameDigit = pin.count(pin.front()) == pin.size();
        // Accepts 4 to 10 digits. "1111" is weak because its first digit occurs as often as the
        // PIN is long, and "4567" because it is a piece of the rising row of digits. "2580"
        // passes.
        if (!digits.match(pin).hasMatch() || sameDigit || QStringLiteral("0123456789").contains(pin))
          return Reply::problem(422, QStringLiteral("VELK-VM-PIN-WEAK"), QStringLiteral("Too simple"));
        pins.insert(id, pin);
        s->state().insert(QStringLiteral("vm.pins"), pins);
        // From now on pin_set makes the route ask for the current PIN, which is the one just
        // stored. Without this step, a later change would need no proof.
        changeBox(*s, id, {{QStringLiteral("pin_set"), true}, {QStringLiteral("pin_must_change"), false}});
        return noContent();
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes/:id/members"),
                    [s](const Request& r) {
                      BoxAccess a = openBox(*s, r);
                      if (!a.box) return a.refusal;
                      return pageReply(page(membersOf(*s, a.box->value(QStringLiteral("id")).toString()), r, 200));
                    });
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes/:id/greetings"), [s](const Request& r) {
        BoxAccess a = openBox(*s, r);
        if (!a.box) return a.refusal;
        return Reply::json(
            QJsonObject{{QStringLiteral("items"), greetingsOf(*s, a.box->value(QStringLiteral("id")).toString())}});
      });
  // One handler for the three methods, because access, the check of the kind and the lookup are
  // the same. GET and DELETE return from their branches; what follows them is PUT.
  const auto greeting = [s](const Request& r) -> Reply {
    BoxAccess a = openBox(*s, r);
    if (!a.box) return a.refusal;
    const QString id = a.box->value(QStringLiteral("id")).toString();
    const QString kind = r.params.value(QStringLiteral("kind"));
    if (!kGreetingKinds.contains(kind))
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such greeting"));
    QVariantMap all = stateMap(*s, "vm.greetings");
    QVariantMap ofBox = all.value(id).toMap();
    if (r.method == u"GET") {
      // A 404 here means that the kind is valid but nothing was uploaded for it.
      if (!ofBox.contains(kind))
        return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("Default"));
      Reply reply;
      reply.body = QByteArray::fromBase64(ofBox.value(kind).toMap().value(QStringLiteral("audio")).toByteArray());
      reply.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("audio/wav")});
      return reply;
    }
    if (r.method == u"DELETE") {
      // Removing a kind that is not set does nothing, so DELETE answers 204 however often it is
      // repeated.
      ofBox.remove(kind);
      all.insert(id, ofBox);
      s->state().insert(QStringLiteral("vm.greetings"), all);
      return noContent();
    }
    const std::optional<qint64> duration = wavDurationMs(r.body);
    // The lower bound matters even though the header was parsed: a bare 44-byte header is a valid
    // WAV of 0 ms, and 45 is the first size with any sound data. The upper bound of 5 MiB is
    // itself still accepted.
    if (!duration || r.body.size() < 45 || r.body.size() > 5 * 1024 * 1024)
      return Reply::problem(422, QStringLiteral("VELK-VM-GREETING-INVALID"), QStringLiteral("Not a WAV"));
    // The audio is kept as base64 text because the state is exchanged as JSON, where raw bytes
    // have no place. The GET branch decodes it again.
    const QVariantMap stored{{QStringLiteral("duration_ms"), *duration},
                             {QStringLiteral("size_bytes"), qint64(r.body.size())},
                             {QStringLiteral("updated_at"), now()},
                             {QStringLiteral("audio"), QString::fromLatin1(r.body.toBase64())}};
    ofBox.insert(kind, stored);
    all.insert(id, ofBox);
    s->state().insert(QStringLiteral("vm.greetings"), all);
    // Uses the stored time and not a second call of now(), so this reply and the greetings list
    // show the same updated_at.
    return Reply::json(
        QJsonObject{{QStringLiteral("duration_ms"), *duration},
                    {QStringLiteral("kind"), kind},
                    {QStringLiteral("size_bytes"), qint64(r.body.size())},
                    {QStringLiteral("updated_at"), stored.value(QStringLiteral("updated_at")).toString()}});
  };
  // The PUT handler reads the WAV bytes from r.body, so this route is marked as taking a raw body
  // and not JSON.
  server.takesRawBody(QStringLiteral("PUT"), QStringLiteral("/api/v1/voicemail/mailboxes/:id/greetings/:kind"));
  for (const char* method : {"GET", "PUT", "DELETE"})
    server.addHandler(QLatin1String(method), QStringLiteral("/api/v1/voicemail/mailboxes/:id/greetings/:kind"),
                      greeting);
  server.addHandler(
      QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/mailboxes/:id/messages"), [s](const Request& r) {
        // The one route that opens a box for reading only, which lets a holder of "voicemail:read"
        // list the messages of any mailbox.
        BoxAccess a = openBox(*s, r, true);
        if (!a.box) return a.refusal;
        const QString filter = r.queryValue(QStringLiteral("filter"));
        // "folder:eq:old" gives "old". Any other form of filter leaves the folder empty, which
        // means no filtering and not an error; a folder that no message has gives an empty list.
        const QString folder =
            filter.startsWith(u"folder:eq:") ? filter.mid(QStringLiteral("folder:eq:").size()) : QString();
        QList<QJsonObject> matching;
        for (const QJsonObject& m : messagesOf(*s, a.box->value(QStringLiteral("id")).toString()))
          if (folder.isEmpty() || m.value(QStringLiteral("folder")).toString() == folder) matching.append(m);
        return pageReply(page(matching, r, 50));
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/shared-mailboxes"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    QList<QJsonObject> shared;
    // Asks for membership itself and not for mayRead(), so "voicemail:read" adds nothing to this
    // list, and an owner who is not a member does not see the box here.
    for (const QJsonObject& b : mailboxes(*s, user))
      if (b.value(QStringLiteral("shared")).toBool() && b.contains(QStringLiteral("my_role"))) shared.append(b);
    std::optional<QJsonObject> reply =
        page(shared, r, 200, s->state().value(QStringLiteral("vm.shared_endless")).toBool());
    // Done after paging, so the empty cursor also replaces the one of an endless list. A bad limit
    // or cursor has no page to change and still ends in the 400.
    if (reply && s->state().value(QStringLiteral("vm.shared_empty_cursor")).toBool())
      reply->insert(QStringLiteral("next_cursor"), QString());
    return pageReply(reply);
  });
  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/voicemail/messages/:id"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    std::optional<Found> f = findMessage(*s, id, user);
    if (!f) return notFound();
    // Moving a message needs access to the box but no claim, so in a shared mailbox any member may
    // do it.
    if (!mayOpen(f->box, user)) return forbidden();
    const QString folder = r.json().value(QStringLiteral("folder")).toString();
    if (folder != u"new" && folder != u"old" && folder != u"saved")
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("folder"));
    QVariantMap folders = stateMap(*s, "vm.folders");
    folders.insert(id, folder);
    s->state().insert(QStringLiteral("vm.folders"), folders);
    // The message was copied before the move, so the copy is brought in line with the state for
    // the reply.
    f->message.insert(QStringLiteral("folder"), folder);
    // The event knows two kinds of move: into "new" is "unread", and into "old" or "saved" is
    // "read".
    sharedChanged(*s, *f, folder == u"new" ? QStringLiteral("unread") : QStringLiteral("read"), QJsonValue());
    return Reply::json(f->message);
  });
  server.addHandler(QStringLiteral("DELETE"), QStringLiteral("/api/v1/voicemail/messages/:id"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    const std::optional<Found> f = findMessage(*s, id, user);
    if (!f) return notFound();
    if (!mayOpen(f->box, user)) return forbidden();
    // In a shared box, access alone is not enough to delete: the bearer must be a supervisor or
    // hold the claim. An unclaimed message has an empty holder, which equals no signed-in user, so
    // a plain member has to claim it first.
    if (f->box.value(QStringLiteral("shared")).toBool() &&
        f->box.value(QStringLiteral("my_role")).toString() != u"supervisor" &&
        f->message.value(QStringLiteral("claimed_by_user_id")).toString() != user)
      return forbidden();
    QStringList deleted = s->state().value(QStringLiteral("vm.deleted")).toStringList();
    deleted.append(id);
    s->state().insert(QStringLiteral("vm.deleted"), deleted);
    // The event is built from the copy made before the delete. Looking the message up again at
    // this point would no longer find a deleted fixture message.
    sharedChanged(*s, *f, QStringLiteral("deleted"), QJsonValue());
    return noContent();
  });
  // Claim and release share the checks and differ in `take`. The order of the refusals is part of
  // the behaviour: someone without a role in the shared box gets 403 and does not learn whether
  // the message is held.
  const auto claim = [s](const Request& r, bool take) -> Reply {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    std::optional<Found> f = findMessage(*s, id, user);
    if (!f) return notFound();
    if (!f->box.value(QStringLiteral("shared")).toBool() || !f->box.contains(QStringLiteral("my_role")))
      return forbidden();
    const QString holder = f->message.value(QStringLiteral("claimed_by_user_id")).toString();
    // The holder may claim again, which only renews claimed_at. A supervisor has no special right
    // here and must release another member's claim before taking the message.
    if (take && !holder.isEmpty() && holder != user)
      return Reply::problem(409, QStringLiteral("VELK-VM-CLAIM-TAKEN"), QStringLiteral("Claimed by someone else"));
    // Checked before the rights below, so releasing a message that nobody holds is a 409 for
    // members and supervisors alike.
    if (!take && holder.isEmpty())
      return Reply::problem(409, QStringLiteral("VELK-VM-NOT-CLAIMED"), QStringLiteral("Not claimed"));
    if (!take && holder != user && f->box.value(QStringLiteral("my_role")).toString() != u"supervisor")
      return forbidden();
    QVariantMap claims = stateMap(*s, "vm.claims");
    const QString at = now();
    // A release is stored with an empty "by" and not removed, so that it also cancels a claim from
    // the fixture; messagesOf() turns it into nulls. The copy of the message below gets the same
    // values for the reply.
    claims.insert(id, QVariantMap{{QStringLiteral("by"), take ? user : QString()}, {QStringLiteral("at"), at}});
    s->state().insert(QStringLiteral("vm.claims"), claims);
    f->message.insert(QStringLiteral("claimed_by_user_id"), take ? QJsonValue(user) : QJsonValue());
    f->message.insert(QStringLiteral("claimed_at"), take ? QJsonValue(at) : QJsonValue());
    sharedChanged(*s, *f, take ? QStringLiteral("claimed") : QStringLiteral("released"),
                  take ? QJsonValue(user) : QJsonValue());
    return Reply::json(f->message);
  };
  // The shared handler is captured by value, because the local variable is gone once the
  // registration has returned.
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/voicemail/messages/:id/claim"),
                    [claim](const Request& r) { return claim(r, true); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/voicemail/messages/:id/release"),
                    [claim](const Request& r) { return claim(r, false); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/voicemail/messages/:id/transcript"),
                    [s](const Request& r) {
                      const QString user = s->bearerUser(r);
                      if (user.isEmpty()) return unauthorized();
                      const QString id = r.params.value(QStringLiteral("id"));
                      const std::optional<Found> f = findMessage(*s, id, user);
                      // The 403 comes before the search for a transcript, so a bearer without
                      // access cannot tell whether there is one. An unknown message and a message
                      // without a transcript end in the same 404. Transcripts come from the
                      // fixture alone: "vm.transcript_status" changes what the lists show, not
                      // this answer.
                      if (f && !mayOpen(f->box, user)) return forbidden();
                      const QJsonObject transcripts = data(*s).value(QStringLiteral("transcripts")).toObject();
                      if (!f || !transcripts.contains(id)) return notFound();
                      return Reply::json(transcripts.value(id).toObject());
                    });
});

}  // namespace
}  // namespace tarn::devserver
