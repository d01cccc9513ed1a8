// Push-to-talk on the stand-in server: the REST family under /api/v1/me/ptt/ and the audio
// socket of each channel. Every route and the socket need a valid bearer token (or a ticket);
// paths are read on their raw segments, so an id is one percent-encoded segment.
//
//   GET  /api/v1/me/ptt/channels?cursor=&limit=          CursorPage of channel records the user
//                                                        belongs to (limit 1..100, cursor = offset)
//   GET  /api/v1/me/ptt/channels/:id/members?cursor=&limit=   CursorPage of member records;
//                                                        "online" follows the open audio sockets
//   GET  /api/v1/me/ptt/channels/:id/transmissions?limit=     the newest transmissions first
//   GET  /api/v1/me/ptt/channels/:id/settings            {customized, notify_talk,
//                                                        notify_talk_default, version}
//   PUT  /api/v1/me/ptt/channels/:id/settings            {notify_talk}; If-Match "v<version>"
//                                                        (428 without, 412 for another)
//   GET  /api/v1/me/ptt/favourites                       {channel_ids, etag}
//   PUT  /api/v1/me/ptt/favourites                       {channel_ids}: at most 3 of the user's
//                                                        channels (422); If-Match the etag
//   POST /api/v1/me/ptt/direct-channels                  {member_ids}: 1..15 other users; the
//                                                        same member set answers its channel
//   POST /api/v1/me/ptt/direct-channels/:id/leave        204; 404 when not a member
// A channel the user is not a member of answers 404.
//
// Audio socket  /api/v1/me/ptt/channels/:id/audio?ticket=  (or a first frame {"op":"auth",
// "token"}): unknown token 4401, a refused user 4403, not a member 4404, no authentication by
// state "ptt.auth_deadline_ms" (default 10000) 4401 (and 4401 later, when the
// session it was opened in signs out or lets its token expire; state "ptt.session_check_ms",
// default 500, how often that is looked at); then
//   server: {"op":"ready", user_id, role, can_talk, can_preempt, recorded, max_talk_secs}
//   ping -> pong; talk -> granted {transmission_id, expires_at_ms} (held when the floor is the
//   user's already), busy {user_id, display_name, own_device} while someone else talks, or error
//   VELK-PTT-LISTENER-ONLY; a talk with can_preempt ends the holder's ("ended" "preempted").
//   Members get start {transmission_id, user_id, display_name, priority, own_device,
//   expires_at_ms} and stop {transmission_id, reason}; the holder gets ended {reason} when the
//   floor runs out ("timeout") or is taken. Binary frames of the holder (1..1500 bytes) go to the
//   channel's other sockets behind a 4-byte big-endian sequence number; others are dropped and
//   counted. Unknown ops and malformed frames answer error VELK-PTT-BAD-FRAME; the socket stays.
//   The floor changes are also published as realtime events ("ptt.floor_granted",
//   "ptt.floor_released", "ptt.presence_changed") to the channel's members.
//
// Data: the fixture's "ptt" {channels: [record + "member_ids" (absent: every account),
// "listener_ids", "preempt_ids"], members: {channel id: [member record]}, transmissions:
// {channel id: [record]}}.
// State (GET/POST /_control/state):
//   "ptt.generated_channels": n extra channels "gen-<i>" for everyone
//   "ptt.mute_pongs": pings get no answer     "ptt.drop_after_ready": the socket drops after ready
//   "ptt.close_code": the next sockets close with it after authentication
//   "ptt.refused_users": user ids closed with 4403
//   "ptt.users_without_channels": user ids who are members of no channel (an empty list)
//   counters "ptt.audio_connections", "ptt.auth_frames", "ptt.relayed", "ptt.dropped_packets",
//   "ptt.bad_frames"
// Control:
//   POST /_control/ptt/floor   {channel_id, user_id, display_name?, priority?}: a talker outside
//        the sockets takes the floor (start to every socket); {channel_id, release: true} ends it
//   POST /_control/ptt/audio   {channel_id, base64}: a packet from that talker to every socket
//   POST /_control/ptt/send    {channel_id, text|base64}: a raw frame to every socket of the channel
//   POST /_control/ptt/drop    every audio socket aborted (no close frame)
//   GET  /_control/ptt/sockets [{channel_id, user, ticket}]
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtCore/QtEndian>
#include <QtWebSockets/QWebSocket>

#include <memory>
#include <optional>

namespace tarn::devserver {
namespace {

// Keeps one in-memory PttData behind two entrances: REST requests run through route(), and audio
// sockets run through admit(), onText(), onBinary() and onClosed(). Both look a channel up with
// channelFor(), so membership is judged the same way on either side. A talker comes in through
// onTalk() and grantFloor(), has its packets relayed by onBinary(), and leaves through endFloor(),
// which release, timeout, preemption, disconnect and the control route share. The registration at
// the end owns the data through a shared pointer its handlers capture, while the helpers borrow it
// by reference. A socket has to pass admit() before its frames can do anything but authenticate
// it.
const QString kPrefix = QStringLiteral("/api/v1/me/ptt/");
// Inclusive: onBinary() relays a packet of 1500 bytes and drops one of 1501.
constexpr int kMaxPacket = 1500;
constexpr int kMaxFavourites = 3;
// Counts the ids as they were sent, before duplicates and the caller's own id are dropped. With
// the caller added, a direct channel has at most 16 members.
constexpr int kMaxDirectMembers = 15;

// Shared by the socket list, the signal handlers and Floor::holder. Comparing these pointers tells
// two devices of one user apart. The QPointer turns null once the socket is destroyed, so the
// record may outlive it and users of it check first.
struct AudioSocket {
  QPointer<QWebSocket> socket;
  QString channelId;
  QString user;   // "" until authenticated
  QString token;  // the access token it was authenticated with (its own, or its ticket's)
  // Only reported by the control route that lists the sockets; no decision depends on it.
  bool byTicket = false;
};

// A channel has an entry in PttData::floors exactly while somebody holds its floor. Floors are
// stored and copied by value, and the copies share one holder and one timer.
struct Floor {
  QString transmissionId;
  QString userId;
  QString displayName;
  // Set only through the control route, since onTalk() grants with false. A priority floor cannot
  // be preempted from a socket.
  bool priority = false;
  std::shared_ptr<AudioSocket> holder;  // none for a talker from the control API
  QDateTime grantedAt;
  qint64 expiresAtMs = 0;
  int frames = 0;
  // A shared pointer because a QTimer cannot be copied and Floor can: the copy endFloor() takes
  // out stops the very timer grantFloor() started.
  std::shared_ptr<QTimer> timer;
};

// The defaults are what a user who never saved anything sees. The version starts at 1, so the
// first PUT has to carry "v1" in quotes.
struct Settings {
  bool customized = false;
  bool notifyTalk = true;
  int version = 1;
};

struct PttData {
  QList<std::shared_ptr<AudioSocket>> sockets;
  QHash<QString, Floor> floors;                      // channel id -> floor
  QHash<QString, QList<QJsonObject>> transmissions;  // recorded here, newest first
  // The separator keeps joined keys apart: user "a" with channel "bc" and user "ab" with channel
  // "c" would otherwise share one entry.
  QHash<QString, Settings> settings;                 // user + "\n" + channel
  QHash<QString, QStringList> favourites;            // user -> channel ids
  // A user without an entry counts as version 1, so the first save stores 2.
  QHash<QString, int> favouritesVersion;
  QList<QJsonObject> directChannels;  // with "member_ids"
  // Leaving is noted here and the channel's "member_ids" stay as they are. That is how a later
  // request with the same member set finds the channel again.
  QHash<QString, QStringList> left;   // user -> direct channels left
  // Numbers transmissions and direct channels together: "tx-1" can be followed by "direct-2".
  int serial = 0;
  // One counter for all channels, so a listener sees rising numbers, with gaps when another
  // channel is relaying too.
  quint32 sequence = 0;
};

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply notFound() {
  return Reply::problem(404, QStringLiteral("VELK-PTT-NOT-FOUND"), QStringLiteral("No such channel"));
}
// The status picks the error code as well: 422 answers VELK-VALIDATION, another status
// VELK-BAD-REQUEST.
Reply bad(const QString& title, int status = 400) {
  return Reply::problem(status, status == 422 ? QStringLiteral("VELK-VALIDATION") : QStringLiteral("VELK-BAD-REQUEST"),
                        title);
}

// A counter that is not set yet reads as 0, so it needs no setup and starts again once the state
// is cleared.
void bump(DevServer& s, const char* counter) {
  QVariantMap& st = s.state();
  st.insert(QLatin1String(counter), st.value(QLatin1String(counter)).toInt() + 1);
}

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

QJsonObject fixture(const DevServer& s) { return s.fixtureData().value(QStringLiteral("ptt")).toObject(); }

// Stands in as the member list of a channel that has no "member_ids".
QStringList accountIds(const DevServer& s) {
  QStringList out;
  for (const QJsonValue& a :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
    out.append(a.toObject().value(QStringLiteral("id")).toString());
  return out;
}

// Looks in the accounts first, then in the directory, and falls back to the id itself, so a talker
// made up by a test still gets a name to show.
QString displayNameOf(const DevServer& s, const QString& userId) {
  for (const QJsonValue& a :
       s.fixtureData().value(QStringLiteral("auth")).toObject().value(QStringLiteral("accounts")).toArray())
    if (a.toObject().value(QStringLiteral("id")).toString() == userId)
      return a.toObject().value(QStringLiteral("display_name")).toString();
  // The directory fixture is {"people": [...]}.
  const QJsonValue directory = s.fixtureData().value(QStringLiteral("directory"));
  // Takes a directory given as a bare array as well as one under "people".
  const QJsonArray people =
      directory.isObject() ? directory.toObject().value(QStringLiteral("people")).toArray() : directory.toArray();
  for (const QJsonValue& p : people) {
    const QJsonObject o = p.toObject();
    if (o.value(QStringLiteral("user_id")).toString() == userId)
      return (o.value(QStringLiteral("first_name")).toString() + u' ' + o.value(QStringLiteral("last_name")).toString())
          .trimmed();
  }
  return userId;
}

// Every channel with its server-side keys (member_ids, listener_ids, preempt_ids).
QList<QJsonObject> allChannels(const DevServer& s, const PttData& d) {
  QList<QJsonObject> out;
  for (const QJsonValue& v : fixture(s).value(QStringLiteral("channels")).toArray()) out.append(v.toObject());
  // The cast is only there to reach state() through a const server; the value is read and nothing
  // is written.
  const int generated = const_cast<DevServer&>(s).state().value(QStringLiteral("ptt.generated_channels")).toInt();
  // The number is padded to four digits: with 2 set, the ids are "gen-0000" and "gen-0001".
  // Without "member_ids" these channels are open to every signed-in user.
  for (int i = 0; i < generated; ++i)
    out.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("gen-%1").arg(i, 4, 10, QLatin1Char('0'))},
                           {QStringLiteral("name"), QStringLiteral("Channel %1").arg(i)},
                           {QStringLiteral("description"), QString()},
                           {QStringLiteral("kind"), QStringLiteral("group")},
                           {QStringLiteral("enabled"), true},
                           {QStringLiteral("is_default"), false},
                           {QStringLiteral("recorded"), false},
                           {QStringLiteral("max_talk_secs"), 60}});
  // Direct channels come last. The order matters twice: it is the paging order, and channelFor()
  // returns the first record with a matching id.
  out.append(d.directChannels);
  return out;
}

// Having left and "ptt.users_without_channels" both win over the channel's own list, so they are
// tested first.
bool isMember(const DevServer& s, const PttData& d, const QJsonObject& channel, const QString& user) {
  const QString id = channel.value(QStringLiteral("id")).toString();
  if (d.left.value(user).contains(id)) return false;
  if (const_cast<DevServer&>(s)
          .state()
          .value(QStringLiteral("ptt.users_without_channels"))
          .toStringList()
          .contains(user))
    return false;
  const QJsonValue members = channel.value(QStringLiteral("member_ids"));
  if (!members.isArray()) return !user.isEmpty();  // open to every signed-in user
  return members.toArray().contains(user);
}

// Gives nothing both for an unknown id and for a channel the user is not in, so the callers answer
// the two alike. The record returned still has its server-side keys; pass it through recordFor()
// before showing it.
std::optional<QJsonObject> channelFor(const DevServer& s, const PttData& d, const QString& id, const QString& user) {
  for (const QJsonObject& c : allChannels(s, d))
    if (c.value(QStringLiteral("id")).toString() == id && isMember(s, d, c, user)) return c;
  return std::nullopt;
}

// A missing list reads as an empty array, so by default everybody may talk, while in canPreempt()
// nobody may preempt.
bool canTalk(const QJsonObject& c, const QString& user) {
  return !c.value(QStringLiteral("listener_ids")).toArray().contains(user);
}
bool canPreempt(const QJsonObject& c, const QString& user) {
  return c.value(QStringLiteral("preempt_ids")).toArray().contains(user);
}

// A user with two open sockets on the channel is listed once, so "joined_count" counts people and
// not devices. Sockets that have not authenticated yet are left out.
QStringList onlineUsers(const PttData& d, const QString& channelId) {
  QStringList out;
  for (const auto& a : d.sockets)
    if (a->socket && !a->user.isEmpty() && a->channelId == channelId && !out.contains(a->user)) out.append(a->user);
  return out;
}

// Supplies the member count and members page, and the audience of the realtime events.
QStringList memberIds(const DevServer& s, const PttData& d, const QJsonObject& c) {
  const QJsonValue members = c.value(QStringLiteral("member_ids"));
  QStringList out;
  if (members.isArray())
    for (const QJsonValue& m : members.toArray()) out.append(m.toString());
  else
    out = accountIds(s);
  const QString id = c.value(QStringLiteral("id")).toString();
  // Takes out those who left the channel, who are still named in its "member_ids".
  out.erase(std::remove_if(out.begin(), out.end(), [&](const QString& u) { return d.left.value(u).contains(id); }),
            out.end());
  return out;
}

// The record the user sees: server-side keys removed, rights, floor and favourite filled in.
QJsonObject recordFor(const DevServer& s, const PttData& d, QJsonObject c, const QString& user) {
  const QString id = c.value(QStringLiteral("id")).toString();
  // Has to run before "member_ids" is removed below. Without that key memberIds() would take the
  // channel for an open one and count every account.
  const QStringList members = memberIds(s, d, c);
  c.insert(QStringLiteral("can_talk"), canTalk(c, user));
  c.insert(QStringLiteral("can_preempt"), canPreempt(c, user));
  c.insert(QStringLiteral("role"), canTalk(c, user) ? QStringLiteral("member") : QStringLiteral("listener"));
  // A count given in the fixture wins over the computed one, so a small fixture can show a large
  // channel.
  if (!c.contains(QStringLiteral("member_count"))) c.insert(QStringLiteral("member_count"), int(members.size()));
  c.insert(QStringLiteral("joined_count"), int(onlineUsers(d, id).size()));
  for (const char* key : {"description", "kind"})
    if (!c.contains(QLatin1String(key))) c.insert(QLatin1String(key), QString());
  for (const char* key : {"enabled"})
    if (!c.contains(QLatin1String(key))) c.insert(QLatin1String(key), true);
  for (const char* key : {"is_default", "recorded"})
    if (!c.contains(QLatin1String(key))) c.insert(QLatin1String(key), false);
  if (!c.contains(QStringLiteral("max_talk_secs"))) c.insert(QStringLiteral("max_talk_secs"), 60);
  // The record was passed by value, so removing the keys here leaves the caller's copy usable for
  // further rights checks.
  c.remove(QStringLiteral("member_ids"));
  c.remove(QStringLiteral("listener_ids"));
  c.remove(QStringLiteral("preempt_ids"));
  // The position sent is 1-based: the first favourite gets 1. The key is absent for a channel that
  // is no favourite.
  const int position = int(d.favourites.value(user).indexOf(id));
  if (position >= 0) c.insert(QStringLiteral("favourite"), position + 1);
  if (d.floors.contains(id)) {
    const Floor& f = d.floors[id];
    c.insert(QStringLiteral("floor"),
             QJsonObject{{QStringLiteral("display_name"), f.displayName},
                         {QStringLiteral("expires_at"),
                          QDateTime::fromMSecsSinceEpoch(f.expiresAtMs, Qt::UTC).toString(Qt::ISODateWithMs)},
                         {QStringLiteral("granted_at"), f.grantedAt.toString(Qt::ISODateWithMs)},
                         {QStringLiteral("priority"), f.priority},
                         {QStringLiteral("transmission_id"), f.transmissionId},
                         {QStringLiteral("user_id"), f.userId}});
  }
  return c;
}

// Offset-cursor paging: limit 1..100 (default 100).
std::optional<QJsonObject> page(const Request& r, const QList<QJsonObject>& items) {
  bool ok = true;
  int limit = 100;
  // An absent limit keeps the default; text that is no number clears ok and ends in the caller's
  // 400.
  if (!r.queryValue(QStringLiteral("limit")).isEmpty()) limit = r.queryValue(QStringLiteral("limit")).toInt(&ok);
  if (!ok || limit < 1 || limit > 100) return std::nullopt;
  int from = 0;
  if (!r.queryValue(QStringLiteral("cursor")).isEmpty()) from = r.queryValue(QStringLiteral("cursor")).toInt(&ok);
  if (!ok || from < 0) return std::nullopt;
  QJsonArray out;
  for (int i = from; i < items.size() && i < from + limit; ++i) out.append(items[i]);
  // With 250 items and limit 100 the cursors go "100", "200", then null, as 200 + 100 is not below
  // 250. A cursor past the end gives an empty page with a null cursor.
  const QJsonValue next = from + limit < items.size() ? QJsonValue(QString::number(from + limit)) : QJsonValue();
  return QJsonObject{{QStringLiteral("items"), out}, {QStringLiteral("next_cursor"), next}};
}

// The quotes are part of the value, so If-Match is compared with them: a user who never saved has
// "f1" in quotes.
QByteArray favouritesEtag(const PttData& d, const QString& user) {
  return QByteArrayLiteral("\"f") + QByteArray::number(d.favouritesVersion.value(user, 1)) + '"';
}

QJsonObject settingsJson(const Settings& st) {
  return QJsonObject{{QStringLiteral("customized"), st.customized},
                     {QStringLiteral("notify_talk"), st.notifyTalk},
                     {QStringLiteral("notify_talk_default"), true},
                     {QStringLiteral("version"), st.version}};
}

// A message for a socket that is already destroyed is dropped silently.
void sendJson(const std::shared_ptr<AudioSocket>& a, const QJsonObject& o) {
  if (a->socket) a->socket->sendTextMessage(compact(o));
}

// Returns a list of its own, so a caller may close sockets while walking it even though onClosed()
// removes entries from PttData::sockets.
QList<std::shared_ptr<AudioSocket>> channelSockets(const PttData& d, const QString& channelId) {
  QList<std::shared_ptr<AudioSocket>> out;
  for (const auto& a : d.sockets)
    if (a->socket && !a->user.isEmpty() && a->channelId == channelId) out.append(a);
  return out;
}

// Ends the channel's floor: "stop" to everyone but the holder, "ended" to the holder when the
// server ended it, a transmission kept for the history, and the realtime release.
void endFloor(DevServer& s, PttData& d, const QString& channelId, const QString& reason, bool tellHolder) {
  // Ending a free floor does nothing, which lets callers use this without checking first.
  if (!d.floors.contains(channelId)) return;
  // The floor leaves the map before anybody is told, so the channel is already free when the
  // messages go out and the same floor cannot be ended twice.
  Floor f = d.floors.take(channelId);
  if (f.timer) f.timer->stop();
  for (const auto& a : channelSockets(d, channelId)) {
    if (a == f.holder) continue;
    sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("stop")},
                            {QStringLiteral("transmission_id"), f.transmissionId},
                            {QStringLiteral("reason"), reason}});
  }
  // False when the holder released the floor or its socket closed: the first already knows, the
  // second cannot be reached. A talker from the control route has no holder to tell.
  if (tellHolder && f.holder)
    sendJson(f.holder,
             QJsonObject{{QStringLiteral("op"), QStringLiteral("ended")}, {QStringLiteral("reason"), reason}});
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // Prepended, since the transmissions route serves this list as it stands, newest first, ahead of
  // the fixture's records.
  d.transmissions[channelId].prepend(
      QJsonObject{{QStringLiteral("channel_id"), channelId},
                  {QStringLiteral("display_name"), f.displayName},
                  {QStringLiteral("duration_ms"), double(f.grantedAt.msecsTo(now))},
                  {QStringLiteral("end_reason"), reason},
                  {QStringLiteral("ended_at"), now.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("frames"), f.frames},
                  {QStringLiteral("has_recording"), false},
                  {QStringLiteral("id"), f.transmissionId},
                  {QStringLiteral("priority"), f.priority},
                  {QStringLiteral("started_at"), f.grantedAt.toString(Qt::ISODateWithMs)},
                  {QStringLiteral("user_id"), f.userId}});
  if (const auto c = channelFor(s, d, channelId, f.userId))
    s.publishEvent(QStringLiteral("ptt.floor_released"),
                   {{QStringLiteral("channel_id"), channelId}, {QStringLiteral("transmission_id"), f.transmissionId}},
                   memberIds(s, d, *c));
}

// The channel's floor must be free: insert() below would replace a running floor without stopping
// its timer, telling its holder or keeping its transmission. Callers therefore run endFloor()
// first. A null holder means a talker without a socket.
void grantFloor(DevServer& s, PttData& d, const QJsonObject& channel, const QString& userId,
                const std::shared_ptr<AudioSocket>& holder, bool priority, const QString& displayName = {}) {
  const QString channelId = channel.value(QStringLiteral("id")).toString();
  Floor f;
  f.transmissionId = QStringLiteral("tx-%1").arg(++d.serial);
  f.userId = userId;
  f.displayName = displayName.isEmpty() ? displayNameOf(s, userId) : displayName;
  f.priority = priority;
  f.holder = holder;
  f.grantedAt = QDateTime::currentDateTimeUtc();
  // Defaults to 60 seconds and is never below 1, so a record with 0 still gives a floor that lasts
  // a second.
  const int maxSecs = std::max(1, channel.value(QStringLiteral("max_talk_secs")).toInt(60));
  f.expiresAtMs = f.grantedAt.toMSecsSinceEpoch() + qint64(maxSecs) * 1000;
  f.timer = std::make_shared<QTimer>();
  f.timer->setSingleShot(true);
  const QString tx = f.transmissionId;
  // The callback compares transmission ids, so a timeout can only end the floor it was started for
  // and not a later one on the same channel.
  QObject::connect(f.timer.get(), &QTimer::timeout, [&s, &d, channelId, tx] {
    if (d.floors.value(channelId).transmissionId == tx) endFloor(s, d, channelId, QStringLiteral("timeout"), true);
  });
  f.timer->start(maxSecs * 1000);
  d.floors.insert(channelId, f);
  // The holder hears "granted" before the other sockets hear "start". Another device of the same
  // user gets "start" too, marked "own_device".
  if (holder)
    sendJson(holder, QJsonObject{{QStringLiteral("op"), QStringLiteral("granted")},
                                 {QStringLiteral("transmission_id"), tx},
                                 {QStringLiteral("expires_at_ms"), double(f.expiresAtMs)}});
  for (const auto& a : channelSockets(d, channelId)) {
    if (a == holder) continue;
    sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("start")},
                            {QStringLiteral("transmission_id"), tx},
                            {QStringLiteral("user_id"), userId},
                            {QStringLiteral("display_name"), f.displayName},
                            {QStringLiteral("priority"), priority},
                            {QStringLiteral("own_device"), a->user == userId},
                            {QStringLiteral("expires_at_ms"), double(f.expiresAtMs)}});
  }
  s.publishEvent(QStringLiteral("ptt.floor_granted"),
                 {{QStringLiteral("channel_id"), channelId},
                  {QStringLiteral("transmission_id"), tx},
                  {QStringLiteral("user_id"), userId},
                  {QStringLiteral("display_name"), f.displayName},
                  {QStringLiteral("priority"), priority},
                  {QStringLiteral("expires_at_ms"), double(f.expiresAtMs)}},
                 memberIds(s, d, channel));
}

// A null sender matches no socket, so a packet from the control route reaches every authenticated
// socket of the channel.
void relay(DevServer& s, PttData& d, const QString& channelId, const std::shared_ptr<AudioSocket>& from,
           const QByteArray& packet) {
  QByteArray frame(4, '\0');
  // The counter is raised before use: the first frame after a reset starts with the bytes 00 00 00
  // 01, followed by the packet unchanged.
  qToBigEndian<quint32>(++d.sequence, frame.data());
  frame += packet;
  for (const auto& a : channelSockets(d, channelId))
    if (a != from && a->socket) a->socket->sendBinaryMessage(frame);
  bump(s, "ptt.relayed");
}

// "joined_count" is taken from the sockets at the moment of the call, so callers update them
// first: admit() sets the user before calling, onClosed() removes the socket.
void presence(DevServer& s, PttData& d, const QString& channelId, const QString& user, bool online) {
  if (const auto c = channelFor(s, d, channelId, user))
    s.publishEvent(QStringLiteral("ptt.presence_changed"),
                   {{QStringLiteral("channel_id"), channelId},
                    {QStringLiteral("user_id"), user},
                    {QStringLiteral("online"), online},
                    {QStringLiteral("joined_count"), int(onlineUsers(d, channelId).size())}},
                   memberIds(s, d, *c));
}

void badFrame(DevServer& s, const std::shared_ptr<AudioSocket>& a) {
  bump(s, "ptt.bad_frames");
  sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("error")},
                          {QStringLiteral("code"), QStringLiteral("VELK-PTT-BAD-FRAME")}});
}

// The order of the checks decides the answer: the right to talk, then this socket's own floor,
// then another device of the same user, then preemption. Only a free or a preempted floor gets to
// grantFloor().
void onTalk(DevServer& s, PttData& d, const std::shared_ptr<AudioSocket>& a, const QJsonObject& channel) {
  const QString channelId = a->channelId;
  if (!canTalk(channel, a->user)) {
    sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("error")},
                            {QStringLiteral("code"), QStringLiteral("VELK-PTT-LISTENER-ONLY")}});
    return;
  }
  if (d.floors.contains(channelId)) {
    const Floor& f = d.floors[channelId];
    // Asking again on the holding socket repeats the same grant. The expiry is not moved, so
    // repeated "talk" frames cannot stretch a transmission.
    if (f.holder == a) {
      sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("granted")},
                              {QStringLiteral("transmission_id"), f.transmissionId},
                              {QStringLiteral("expires_at_ms"), double(f.expiresAtMs)}});
      return;
    }
    // The user is talking from another device. The floor stays with that device, and this socket
    // only learns that it is held.
    if (f.userId == a->user) {
      sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("held")},
                              {QStringLiteral("transmission_id"), f.transmissionId},
                              {QStringLiteral("expires_at_ms"), double(f.expiresAtMs)}});
      return;
    }
    if (!canPreempt(channel, a->user) || f.priority) {
      // Here the holder is known to be somebody else, which is why "own_device" can be a constant
      // false.
      sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("busy")},
                              {QStringLiteral("user_id"), f.userId},
                              {QStringLiteral("display_name"), f.displayName},
                              {QStringLiteral("own_device"), false}});
      return;
    }
    // Takes the entry out of the map, so the reference f must not be used after this call.
    endFloor(s, d, channelId, QStringLiteral("preempted"), true);
  }
  grantFloor(s, d, channel, a->user, a, false);
}

void onText(DevServer& s, PttData& d, const std::shared_ptr<AudioSocket>& a, const QString& text);

// Authenticated: checks rights and says "ready".
void admit(DevServer& s, PttData& d, const std::shared_ptr<AudioSocket>& a, const QString& user) {
  using Code = QWebSocketProtocol::CloseCode;
  // An empty user is how a bad token or ticket shows here, since both ways of authenticating end
  // in this function.
  if (user.isEmpty()) {
    a->socket->close(static_cast<Code>(4401), QStringLiteral("unauthorized"));
    return;
  }
  // Comes before the refusal and membership checks, so a forced close code applies to any user who
  // authenticated.
  const int forced = s.state().value(QStringLiteral("ptt.close_code")).toInt();
  if (forced > 0) {
    a->socket->close(static_cast<Code>(forced), QStringLiteral("closed by the test"));
    return;
  }
  if (s.state().value(QStringLiteral("ptt.refused_users")).toStringList().contains(user)) {
    a->socket->close(static_cast<Code>(4403), QStringLiteral("refused"));
    return;
  }
  const std::optional<QJsonObject> channel = channelFor(s, d, a->channelId, user);
  if (!channel) {
    a->socket->close(static_cast<Code>(4404), QStringLiteral("not a member"));
    return;
  }
  // From here on the socket counts as online and receives channel traffic. Set only after all the
  // checks, so a rejected socket is never listed among the channel's members.
  a->user = user;
  const QJsonObject rec = recordFor(s, d, *channel, user);
  sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("ready")},
                          {QStringLiteral("user_id"), user},
                          {QStringLiteral("role"), rec.value(QStringLiteral("role"))},
                          {QStringLiteral("can_talk"), rec.value(QStringLiteral("can_talk"))},
                          {QStringLiteral("can_preempt"), rec.value(QStringLiteral("can_preempt"))},
                          {QStringLiteral("recorded"), rec.value(QStringLiteral("recorded"))},
                          {QStringLiteral("max_talk_secs"), rec.value(QStringLiteral("max_talk_secs"))}});
  presence(s, d, a->channelId, user, true);
  // Someone may already be talking. The late joiner gets the "start" it missed, after "ready",
  // with the expiry of the running floor and not a new one.
  if (d.floors.contains(a->channelId)) {
    const Floor& f = d.floors[a->channelId];
    sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("start")},
                            {QStringLiteral("transmission_id"), f.transmissionId},
                            {QStringLiteral("user_id"), f.userId},
                            {QStringLiteral("display_name"), f.displayName},
                            {QStringLiteral("priority"), f.priority},
                            {QStringLiteral("own_device"), f.userId == user},
                            {QStringLiteral("expires_at_ms"), double(f.expiresAtMs)}});
  }
  // Done last, so that "ready" has been handed to the socket and the presence event published
  // before the connection drops.
  if (s.state().value(QStringLiteral("ptt.drop_after_ready")).toBool()) a->socket->abort();
}

void onText(DevServer& s, PttData& d, const std::shared_ptr<AudioSocket>& a, const QString& text) {
  // Text that is no JSON object gives an empty object and so an empty op. It ends as a bad frame
  // on an authenticated socket and as a 4401 close on any other.
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  const QJsonObject frame = doc.object();
  const QString op = frame.value(QStringLiteral("op")).toString();
  const QString path = QStringLiteral("/api/v1/me/ptt/audio");
  if (op == u"auth") {
    QJsonObject shown = frame;
    // The token is replaced before the frame is recorded, so the record of frames shows that an
    // "auth" came without keeping its secret.
    shown.insert(QStringLiteral("token"), QStringLiteral("<redacted>"));
    s.recordFrame(path, compact(shown).toUtf8(), false);
    // A second "auth" cannot switch the user of an open socket; it is answered as a bad frame and
    // the socket stays as it was.
    if (!a->user.isEmpty()) return badFrame(s, a);
    bump(s, "ptt.auth_frames");
    Request r;
    a->token = frame.value(QStringLiteral("token")).toString();
    // Wraps the token in a request of its own, so bearerUser() judges it by the same rules as the
    // header of a REST call.
    r.headers.append({QByteArrayLiteral("authorization"), "Bearer " + a->token.toUtf8()});
    admit(s, d, a, s.bearerUser(r));
    return;
  }
  s.recordFrame(path, text.toUtf8(), false);
  if (a->user.isEmpty()) {
    a->socket->close(static_cast<QWebSocketProtocol::CloseCode>(4401), QStringLiteral("auth first"));
    return;
  }
  // Looked up again for each frame, so a change of membership or rights takes effect on open
  // sockets: a user who left is closed with 4404 at the next frame.
  const std::optional<QJsonObject> channel = channelFor(s, d, a->channelId, a->user);
  if (!channel) {
    a->socket->close(static_cast<QWebSocketProtocol::CloseCode>(4404), QStringLiteral("not a member"));
    return;
  }
  if (op == u"ping") {
    if (!s.state().value(QStringLiteral("ptt.mute_pongs")).toBool())
      sendJson(a, QJsonObject{{QStringLiteral("op"), QStringLiteral("pong")}});
  } else if (op == u"talk") {
    onTalk(s, d, a, *channel);
  } else if (op == u"release") {
    // Only the holding socket can release. A "release" from another socket, even one of the same
    // user, is ignored without an error, as is one that arrives after the floor ran out.
    if (d.floors.contains(a->channelId) && d.floors[a->channelId].holder == a)
      endFloor(s, d, a->channelId, QStringLiteral("released"), false);
  } else {
    badFrame(s, a);
  }
}

// Dropped packets get no answer, only a count. Packets still under way when a floor ends are
// expected, and they end up here because the socket is no longer the holder.
void onBinary(DevServer& s, PttData& d, const std::shared_ptr<AudioSocket>& a, const QByteArray& packet) {
  const auto floor = d.floors.find(a->channelId);
  if (a->user.isEmpty() || floor == d.floors.end() || floor->holder != a || packet.isEmpty() ||
      packet.size() > kMaxPacket) {
    bump(s, "ptt.dropped_packets");
    return;
  }
  ++floor->frames;
  relay(s, d, a->channelId, a, packet);
}

void onClosed(DevServer& s, PttData& d, const std::shared_ptr<AudioSocket>& a) {
  // Removed first, so that endFloor() does not send to this socket and onlineUsers() below no
  // longer counts it.
  d.sockets.removeAll(a);
  if (d.floors.contains(a->channelId) && d.floors[a->channelId].holder == a)
    endFloor(s, d, a->channelId, QStringLiteral("disconnected"), false);
  // The user goes offline only with the last socket on the channel; closing one of two devices
  // publishes nothing.
  if (!a->user.isEmpty() && !onlineUsers(d, a->channelId).contains(a->user))
    presence(s, d, a->channelId, a->user, false);
}

// The raw path after the prefix as decoded segments; none when a segment is empty.
std::optional<QStringList> segmentsOf(const QString& rawPath) {
  if (!rawPath.startsWith(kPrefix)) return std::nullopt;
  QStringList out;
  // Split before decoding, so an encoded slash stays inside its id: "channels/a%2Fb/audio" gives
  // "channels", "a/b" and "audio". A trailing slash leaves an empty segment and gives none.
  for (const QString& part : rawPath.mid(kPrefix.size()).split(u'/')) {
    if (part.isEmpty()) return std::nullopt;
    out.append(QUrl::fromPercentEncoding(part.toUtf8()));
  }
  return out;
}

// Authentication comes before the path is looked at, so even an unknown route answers 401 without
// a valid token. A request that no branch takes, a known path with another method included, falls
// through to the 404 at the end.
Reply route(DevServer& s, PttData& d, const Request& r) {
  const QString user = s.bearerUser(r);
  if (user.isEmpty()) return unauthorized();
  const std::optional<QStringList> seg = segmentsOf(r.path);
  if (!seg) return Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND"));
  const QStringList& p = *seg;
  const QString& m = r.method;

  if (p == QStringList{QStringLiteral("channels")} && m == u"GET") {
    QList<QJsonObject> mine;
    for (const QJsonObject& c : allChannels(s, d))
      if (isMember(s, d, c, user)) mine.append(recordFor(s, d, c, user));
    const auto out = page(r, mine);
    return out ? Reply::json(*out) : bad(QStringLiteral("limit 1..100, cursor an offset"));
  }
  if (p.size() == 3 && p[0] == u"channels") {
    // The membership check shared by the three routes below a channel; none of them has to repeat
    // it.
    const std::optional<QJsonObject> channel = channelFor(s, d, p[1], user);
    if (!channel) return notFound();
    const QString& id = p[1];
    if (p[2] == u"members" && m == u"GET") {
      QList<QJsonObject> members;
      const QStringList online = onlineUsers(d, id);
      const QJsonArray given = fixture(s).value(QStringLiteral("members")).toObject().value(id).toArray();
      // Member records of the fixture replace the computed ones altogether; the two are not
      // merged.
      if (!given.isEmpty()) {
        for (const QJsonValue& v : given) members.append(v.toObject());
      } else {
        for (const QString& u : memberIds(s, d, *channel))
          members.append(QJsonObject{
              {QStringLiteral("user_id"), u},
              {QStringLiteral("display_name"), displayNameOf(s, u)},
              {QStringLiteral("role"), canTalk(*channel, u) ? QStringLiteral("member") : QStringLiteral("listener")},
              {QStringLiteral("explicit"), true},
              {QStringLiteral("from_source"), false}});
      }
      // Overwrites an "online" given in the fixture, so the flag always reflects the open sockets.
      for (QJsonObject& o : members)
        o.insert(QStringLiteral("online"), online.contains(o.value(QStringLiteral("user_id")).toString()));
      const auto out = page(r, members);
      return out ? Reply::json(*out) : bad(QStringLiteral("limit 1..100, cursor an offset"));
    }
    if (p[2] == u"transmissions" && m == u"GET") {
      // Transmissions made on this server come first and the fixture's follow in their own order.
      // Nothing is sorted by time.
      QList<QJsonObject> items = d.transmissions.value(id);
      for (const QJsonValue& v : fixture(s).value(QStringLiteral("transmissions")).toObject().value(id).toArray())
        items.append(v.toObject());
      const auto out = page(r, items);
      return out ? Reply::json(*out) : bad(QStringLiteral("limit 1..100"));
    }
    if (p[2] == u"settings") {
      // Creates the entry with its defaults on first use, for a GET as well, and st refers into
      // the map, so the changes below are saved in place.
      Settings& st = d.settings[user + u'\n' + id];
      if (m == u"GET") return Reply::json(settingsJson(st));
      if (m == u"PUT") {
        const QByteArray ifMatch = r.header("If-Match");
        if (ifMatch.isEmpty())
          return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
        // Compared before the body is read, so a stale client gets 412 even when its body is wrong
        // as well. After one save the version is 2 and the old "v1" no longer matches.
        if (ifMatch != "\"v" + QByteArray::number(st.version) + '"')
          return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("The settings changed"));
        const QJsonValue notify = r.json().value(QStringLiteral("notify_talk"));
        if (!notify.isBool()) return bad(QStringLiteral("notify_talk: a boolean"));
        st.notifyTalk = notify.toBool();
        st.customized = true;
        ++st.version;
        return Reply::json(settingsJson(st));
      }
    }
  }
  if (p == QStringList{QStringLiteral("favourites")}) {
    const auto reply = [&] {
      return QJsonObject{{QStringLiteral("channel_ids"), QJsonArray::fromStringList(d.favourites.value(user))},
                         {QStringLiteral("etag"), QString::fromLatin1(favouritesEtag(d, user))}};
    };
    if (m == u"GET") return Reply::json(reply());
    if (m == u"PUT") {
      const QByteArray ifMatch = r.header("If-Match");
      if (ifMatch.isEmpty())
        return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
      if (ifMatch != favouritesEtag(d, user))
        return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("The favourites changed"));
      const QJsonValue ids = r.json().value(QStringLiteral("channel_ids"));
      if (!ids.isArray()) return bad(QStringLiteral("channel_ids: a list"));
      QStringList next;
      for (const QJsonValue& v : ids.toArray()) {
        // The first id that is no string, a repeat or not one of the user's channels refuses the
        // whole list, and the stored favourites stay untouched.
        if (!v.isString() || next.contains(v.toString()) || !channelFor(s, d, v.toString(), user))
          return bad(QStringLiteral("channel_ids: distinct channels of yours"), 422);
        next.append(v.toString());
      }
      if (next.size() > kMaxFavourites) return bad(QStringLiteral("at most 3 favourites"), 422);
      d.favourites.insert(user, next);
      // Raised on each save, even when the list is the same, so the etag from before a PUT is
      // stale afterwards. The reply is built after this and carries the new one.
      d.favouritesVersion.insert(user, d.favouritesVersion.value(user, 1) + 1);
      return Reply::json(reply());
    }
  }
  if (p == QStringList{QStringLiteral("direct-channels")} && m == u"POST") {
    const QJsonValue ids = r.json().value(QStringLiteral("member_ids"));
    // The size is checked on the list as sent: 16 ids are refused even if some of them are
    // duplicates.
    if (!ids.isArray() || ids.toArray().isEmpty() || ids.toArray().size() > kMaxDirectMembers)
      return bad(QStringLiteral("member_ids: 1 to 15 user ids"), 422);
    // The caller goes in first, which makes a caller listed in "member_ids" a duplicate to skip
    // and puts their name first in the channel's name.
    QStringList members{user};
    for (const QJsonValue& v : ids.toArray()) {
      if (!v.isString() || v.toString().isEmpty()) return bad(QStringLiteral("member_ids: user ids"), 422);
      if (!members.contains(v.toString())) members.append(v.toString());
    }
    // Reached when the list held nobody but the caller.
    if (members.size() < 2) return bad(QStringLiteral("member_ids: someone besides you"), 422);
    // Compared in sorted form, so the order of the ids does not matter, while members keeps the
    // order as given for the name.
    QStringList sorted = members;
    sorted.sort();
    for (const QJsonObject& c : d.directChannels) {
      QStringList have;
      for (const QJsonValue& v : c.value(QStringLiteral("member_ids")).toArray()) have.append(v.toString());
      have.sort();
      if (have == sorted) {
        // Asking for the same set again brings back a caller who had left. Other members who left
        // stay out. Answers 200 here, against 201 for a new channel.
        d.left[user].removeAll(c.value(QStringLiteral("id")).toString());
        return Reply::json(recordFor(s, d, c, user));
      }
    }
    QStringList names;
    for (const QString& u : members) names.append(displayNameOf(s, u));
    // The empty "preempt_ids" means nobody can take the floor from a talker here. Keys such as
    // "max_talk_secs" are filled in by recordFor().
    QJsonObject c{{QStringLiteral("id"), QStringLiteral("direct-%1").arg(++d.serial)},
                  {QStringLiteral("name"), names.join(QStringLiteral(", "))},
                  {QStringLiteral("kind"), QStringLiteral("direct")},
                  {QStringLiteral("member_ids"), QJsonArray::fromStringList(members)},
                  {QStringLiteral("member_names"), QJsonArray::fromStringList(names)},
                  {QStringLiteral("preempt_ids"), QJsonArray()}};
    d.directChannels.append(c);
    return Reply::json(recordFor(s, d, c, user), 201);
  }
  if (p.size() == 3 && p[0] == u"direct-channels" && p[2] == u"leave" && m == u"POST") {
    const std::optional<QJsonObject> channel = channelFor(s, d, p[1], user);
    // Only direct channels can be left; a group channel answers 404 like one the user is not in.
    if (!channel || channel->value(QStringLiteral("kind")).toString() != u"direct") return notFound();
    // A second leave finds no channel, as isMember() now says no, and so answers 404 and adds no
    // duplicate here.
    d.left[user].append(p[1]);
    // Closes all of the user's devices on this channel. Cleaning up, a floor they hold included,
    // is left to onClosed().
    for (const auto& a : channelSockets(d, p[1]))
      if (a->user == user && a->socket)
        a->socket->close(static_cast<QWebSocketProtocol::CloseCode>(4404), QStringLiteral("left"));
    Reply reply;
    reply.status = 204;
    return reply;
  }
  return Reply::problem(404, QStringLiteral("VELK-ROUTE-NOT-FOUND"));
}

// The handlers hold the data by shared pointer, so it lives as long as any of them. A reset
// assigns a new value into the same object, which keeps the references captured by the floor
// timers pointing at it.
const ModuleRegistry::Add kPtt([](DevServer& server) {
  DevServer* s = &server;
  auto data = std::make_shared<PttData>();
  server.addResetHook([data] {
    for (auto& f : data->floors)
      if (f.timer) f.timer->stop();
    // The list is copied because the assignment below empties it. Aborting only afterwards means
    // that onClosed() finds no floor to end and writes no transmission into the fresh data.
    const auto sockets = data->sockets;
    *data = PttData{};
    for (const auto& a : sockets)
      if (a->socket) a->socket->abort();
  });
  // An audio socket lasts as long as the session it was opened in.
  server.closeEndedSessions(QStringLiteral("ptt.session_check_ms"), 4401, [data] {
    QList<QPair<QWebSocket*, QString>> open;
    // Offers only authenticated sockets, each with the token it came in with. Those still waiting
    // to authenticate are covered by the deadline set when they connect.
    for (const std::shared_ptr<AudioSocket>& a : data->sockets)
      if (a->socket && !a->user.isEmpty()) open.append({a->socket.data(), a->token});
    return open;
  });
  // route() tells the paths apart itself, so a new route needs no registration here unless it uses
  // another method.
  for (const char* method : {"GET", "PUT", "POST"})
    server.addHandler(QLatin1String(method), QStringLiteral("/api/v1/me/ptt/*"),
                      [s, data](const Request& r) { return route(*s, *data, r); });

  server.addSocketPrefixHandler(kPrefix + QStringLiteral("channels/"), [s, data](QWebSocket* socket) {
    bump(*s, "ptt.audio_connections");
    auto a = std::make_shared<AudioSocket>();
    a->socket = socket;
    const std::optional<QStringList> seg = segmentsOf(socket->requestUrl().path(QUrl::FullyEncoded));
    // Closed before it is added to the list or connected to any handler, so a wrong path leaves no
    // trace but the connection count.
    if (!seg || seg->size() != 3 || (*seg)[2] != u"audio") {
      socket->close(static_cast<QWebSocketProtocol::CloseCode>(4404), QStringLiteral("no such socket"));
      return;
    }
    a->channelId = (*seg)[1];
    // Listed before it is authenticated, with an empty user. The helpers that send to a channel or
    // count its users skip it until admit() sets one.
    data->sockets.append(a);
    // The handlers keep the record alive, while the record only points weakly at the socket, so
    // neither holds the other for ever.
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [s, data, a](const QString& text) { onText(*s, *data, a, text); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [s, data, a](const QByteArray& bytes) { onBinary(*s, *data, a, bytes); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [s, data, a] { onClosed(*s, *data, a); });
    s->closeUnlessAuthenticated(socket, QStringLiteral("ptt.auth_deadline_ms"), 4401,
                                [a] { return !a->user.isEmpty(); });
    const QString ticket = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
    if (!ticket.isEmpty()) {
      a->byTicket = true;
      // After the upgrade is on its way: a close sent at once can overtake the handshake.
      const DevServer::TicketHolder holder = s->redeemTicket(ticket);
      // Kept so that the session check can follow the session behind the ticket, as it does for a
      // token sent in a frame.
      a->token = holder.token;
      // With the socket as context the call is dropped if the socket is destroyed before it runs.
      QTimer::singleShot(0, socket, [s, data, a, user = holder.user] { admit(*s, *data, a, user); });
    }
  });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/ptt/floor"), [s, data](const Request& r) {
    const QJsonObject body = r.json();
    const QString channelId = body.value(QStringLiteral("channel_id")).toString();
    if (body.value(QStringLiteral("release")).toBool()) {
      // Ends the floor of any holder, a real socket included, which then gets "ended" with the
      // given reason or "released". Answers ok even when the floor was free.
      endFloor(*s, *data, channelId, body.value(QStringLiteral("reason")).toString(QStringLiteral("released")), true);
      return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
    }
    const QString userId = body.value(QStringLiteral("user_id")).toString();
    std::optional<QJsonObject> channel;
    // Goes through all channels and not channelFor(), since the talker set here need not be a
    // member or even a known user.
    for (const QJsonObject& c : allChannels(*s, *data))
      if (c.value(QStringLiteral("id")).toString() == channelId) channel = c;
    if (!channel || userId.isEmpty()) return bad(QStringLiteral("channel_id and user_id"));
    // Frees the channel as grantFloor() requires. Neither "preempt_ids" nor a priority floor
    // stands in the way here.
    endFloor(*s, *data, channelId, QStringLiteral("preempted"), true);
    grantFloor(*s, *data, *channel, userId, nullptr, body.value(QStringLiteral("priority")).toBool(),
               body.value(QStringLiteral("display_name")).toString());
    return Reply::json(QJsonObject{{QStringLiteral("transmission_id"), data->floors[channelId].transmissionId}});
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/ptt/audio"), [s, data](const Request& r) {
    const QJsonObject body = r.json();
    const QString channelId = body.value(QStringLiteral("channel_id")).toString();
    // Neither the floor nor the packet size is checked on this path; the packet goes out behind
    // the usual sequence number.
    relay(*s, *data, channelId, nullptr,
          QByteArray::fromBase64(body.value(QStringLiteral("base64")).toString().toLatin1()));
    return Reply::json(QJsonObject{{QStringLiteral("ok"), true}});
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/ptt/send"), [data](const Request& r) {
    const QJsonObject body = r.json();
    int sent = 0;
    // Sends the frame as given, without a sequence number, and "text" wins when both keys are
    // present. The count tells a test whether anybody was there to receive it.
    for (const auto& a : channelSockets(*data, body.value(QStringLiteral("channel_id")).toString())) {
      if (body.contains(QStringLiteral("text")))
        a->socket->sendTextMessage(body.value(QStringLiteral("text")).toString());
      else
        a->socket->sendBinaryMessage(
            QByteArray::fromBase64(body.value(QStringLiteral("base64")).toString().toLatin1()));
      ++sent;
    }
    return Reply::json(QJsonObject{{QStringLiteral("sockets"), sent}});
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/ptt/drop"), [data](const Request&) {
    // A copy, because onClosed() takes each dropped socket out of the original list. Unlike in a
    // reset the data stays, so floors held by these sockets end as "disconnected".
    const auto sockets = data->sockets;
    for (const auto& a : sockets)
      if (a->socket) a->socket->abort();
    return Reply::json(QJsonObject{{QStringLiteral("dropped"), int(sockets.size())}});
  });
  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/ptt/sockets"), [data](const Request&) {
    QJsonArray out;
    // Includes sockets that have not authenticated yet; they show an empty user.
    for (const auto& a : data->sockets)
      if (a->socket)
        out.append(QJsonObject{{QStringLiteral("channel_id"), a->channelId},
                               {QStringLiteral("user"), a->user},
                               {QStringLiteral("ticket"), a->byTicket}});
    return Reply::json(out);
  });
});

}  // namespace
}  // namespace tarn::devserver
