// Features of running calls and of placing them: the caller IDs the user may present, the
// server's own call ids, recording, conferences, pulling a call to another device, park orbits,
// the user's live calls and devices, and door phones.
//
//   POST /api/v1/calls/lookup {sip_call_id}          {call_id}; 404 VELK-CALL-NOT-FOUND
//   GET|POST /api/v1/calls/:id/recording {action}    {call_id, declined, recording_id, state, trigger};
//                                                    "stop" when not recording: 409 VELK-REC-NOT-RECORDING
//   POST /api/v1/calls/:id/video-conference          {conference_id}
//   POST /api/v1/calls/:id/split                     204; an unknown call or another user's 404
//   POST /api/v1/calls/:id/conference {with_call_id} {conference_id}; an unknown call 404
//   POST /api/v1/calls/conference/:cid/add {call_id} 204; an unknown conference or call 404
//   POST /api/v1/calls/:id/pull {device_id}          {call_id, status: "ringing"}; a device that
//                                                    is not the user's 409 VELK-PULL-DEVICE-UNAVAILABLE
//   GET  /api/v1/park-slots                          {fallback, slots, timeout_secs}; a parked call
//                                                    shows in its orbit
//   GET  /api/v1/me/live-calls                       {calls, devices}
//   GET  /api/v1/me/door-phones?cursor=&limit=       {items, next_cursor}, "doors.page_size" a page
//   POST /api/v1/door-phones/:id/open                {method, status}; "doors.outside_hours" makes
//                                                    it 403 VELK-DOOR-OUTSIDE-HOURS, a door without
//                                                    can_open 409 VELK-DOOR-NOT-IN-CALL
//   GET  /api/v1/door-phones/:id/snapshot            a PNG picture and the door's id after it
//                                                    ("doors.snapshot_delay_ms" slows it)
//   GET  /api/v1/me/caller-ids                       {items}: "caller_ids.items" (two active numbers,
//                                                    the first the default, and an inactive one)
// Every route answers 401 without a valid bearer token. Faults go through /_control/faults.
//
// Control:
//   POST /_control/calls/live {sip_call_id, call_id, device_id?, device_name?, other_name?,
//        other_number?, movable?, direction?, state?, user?}   a live call of the user (of that
//        user only when one is named)
//   POST /_control/calls/park {orbit, parker, unpark_dial?}  a call waiting in an orbit (any
//        number; 1-3 are always listed), with the orbit's pick-up code from then on (default "*1<orbit>")
// State: "calls.devices" (list of {id, name}), "doors.list" (list of door phones),
//   "calls.pulls" (list of {call_id, device_id}), "calls.conferences" ({id: [call ids]}),
//   "calls.recording" ({call id: state}), "doors.opened" (list of ids), "doors.snapshots" (count).
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QThread>

#include <set>

namespace tarn::devserver {
namespace {

// A small door picture (32 x 24 PNG) that the snapshot route answers, followed by the door's id.
QByteArray doorPicture() {
  static const char bytes[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x20\x00\x00\x00\x18"
      "\x08\x02\x00\x00\x00\x14\x31\x68\x63\x00\x00\x00\xc0\x49\x44\x41\x54\x78\xda\xb5\xcf\xc9\x09\x02"
      "\x51\x14\x44\xd1\x8a\xc9\x48\x3a\x1c\x63\x12\x11\x11\x11\x11\x71\x6c\xb5\x9d\xdb\x72\xc0\x08\x8c"
      "\xc3\x85\xfb\x6b\x6d\xfa\x73\x16\x6f\x75\x8b\xaf\xce\xcc\x8d\x52\x77\xee\x46\xa9\xb7\x70\xa3\xd4"
      "\x5f\xba\x51\x1a\xac\x0c\xda\x45\xeb\x2f\x2e\x68\xb8\x36\x48\x06\xb8\xa0\x51\x69\x90\x0c\x70\x41"
      "\xe3\x8d\x41\x32\xc0\x05\x4d\xb6\x06\xc9\x00\x17\x34\xdd\x19\x24\x03\x5c\xd0\xac\x32\x48\x06\xb8"
      "\xa0\xc5\xde\x20\x19\xe0\x82\x56\x07\x83\x64\x80\x0b\x2a\x8f\x06\xc9\x00\x17\xb4\x3d\x19\x40\xf7"
      "\x53\x15\xbf\x83\x0b\xaa\xce\x06\xc9\x0f\xb8\xa0\xc3\xc5\x20\x19\xe0\x82\x4e\x57\x83\x64\x80\x0b"
      "\xba\xd4\x06\xc9\x00\x17\x54\xdf\x0c\x92\x01\x2e\xc8\xf8\x92\x01\x2e\xe8\x71\x37\x48\x06\xb8\xa0"
      "\xd7\xc3\x20\x19\xe0\x82\xde\x4f\x83\x64\x80\x0b\x5f\x86\x6e\xc4\xd8\x07\xc7\x75\xf0\x00\x00\x00"
      "\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  return QByteArray(bytes, sizeof(bytes) - 1);
}

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply noContent() { return Reply{204, {}, {}, 0, false, false}; }

QJsonArray listOf(DevServer* s, const QString& key) {
  return QJsonArray::fromVariantList(s->state().value(key).toList());
}
void setList(DevServer* s, const QString& key, const QJsonArray& a) { s->state().insert(key, a.toVariantList()); }
QJsonObject mapOf(DevServer* s, const QString& key) {
  return QJsonObject::fromVariantMap(s->state().value(key).toMap());
}
void setMap(DevServer* s, const QString& key, const QJsonObject& o) { s->state().insert(key, o.toVariantMap()); }

std::optional<QJsonObject> liveCall(DevServer* s, const QString& key, const QString& value) {
  for (const QJsonValue& v : listOf(s, QStringLiteral("calls.live")))
    if (v.toObject().value(key).toString() == value) return v.toObject();
  return std::nullopt;
}

void defaults(DevServer* s) {
  s->state().insert(QStringLiteral("calls.live"), QVariantList());
  s->state().insert(QStringLiteral("calls.parked"), QVariantList());
  s->state().insert(QStringLiteral("calls.pulls"), QVariantList());
  s->state().insert(QStringLiteral("calls.conferences"), QVariantMap());
  s->state().insert(QStringLiteral("calls.recording"), QVariantMap());
  s->state().insert(QStringLiteral("calls.conference_seq"), 0);
  setList(s, QStringLiteral("calls.devices"),
          QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("dev-desk")},
                                 {QStringLiteral("name"), QStringLiteral("Desk phone")}},
                     QJsonObject{{QStringLiteral("id"), QStringLiteral("dev-mobile")},
                                 {QStringLiteral("name"), QStringLiteral("Mobile")}}});
  setList(s, QStringLiteral("doors.list"),
          QJsonArray{QJsonObject{{QStringLiteral("can_open"), true},
                                 {QStringLiteral("extension"), QStringLiteral("290")},
                                 {QStringLiteral("has_snapshot"), true},
                                 {QStringLiteral("id"), QStringLiteral("door-1")},
                                 {QStringLiteral("name"), QStringLiteral("Front door")}},
                     QJsonObject{{QStringLiteral("can_open"), false},
                                 {QStringLiteral("extension"), QJsonValue()},
                                 {QStringLiteral("has_snapshot"), false},
                                 {QStringLiteral("id"), QStringLiteral("door-2")},
                                 {QStringLiteral("name"), QStringLiteral("Yard gate")}}});
  QJsonArray numbers;
  const struct {
    const char* number;
    const char* label;
    bool active, isDefault;
  } rows[] = {{"+4930111000", "Main line", true, true},
              {"+4930222000", "Sales", true, false},
              {"+4930333000", "Old trunk", false, false}};
  for (const auto& row : rows)
    numbers.append(QJsonObject{{QStringLiteral("active"), row.active},
                               {QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00Z")},
                               {QStringLiteral("id"), QStringLiteral("cli-") + QLatin1String(row.number)},
                               {QStringLiteral("is_default"), row.isDefault},
                               {QStringLiteral("label"), QLatin1String(row.label)},
                               {QStringLiteral("number"), QLatin1String(row.number)},
                               {QStringLiteral("trunk_id"), QJsonValue()},
                               {QStringLiteral("updated_at"), QStringLiteral("2026-01-01T00:00:00Z")},
                               {QStringLiteral("user_id"), QStringLiteral("u-demo")},
                               {QStringLiteral("version"), 1}});
  setList(s, QStringLiteral("caller_ids.items"), numbers);
  s->state().insert(QStringLiteral("doors.page_size"), 100);
  s->state().insert(QStringLiteral("doors.outside_hours"), false);
  s->state().insert(QStringLiteral("doors.opened"), QVariantList());
  s->state().insert(QStringLiteral("doors.snapshots"), 0);
  s->state().insert(QStringLiteral("doors.snapshot_delay_ms"), 0);
}

QJsonObject recordingReply(const QString& callId, const QString& state) {
  return QJsonObject{{QStringLiteral("call_id"), callId},
                     {QStringLiteral("declined"), false},
                     {QStringLiteral("recording_id"), state == u"off" ? QJsonValue() : QJsonValue(u"rec-"_qs + callId)},
                     {QStringLiteral("state"), state},
                     {QStringLiteral("trigger"), QStringLiteral("user")}};
}

const ModuleRegistry::Add kCallFeatures([](DevServer& server) {
  DevServer* s = &server;
  defaults(s);
  server.addResetHook([s] { defaults(s); });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/calls/live"), [s](const Request& r) {
    QJsonObject call = r.json();
    if (!call.contains(QStringLiteral("direction")))
      call.insert(QStringLiteral("direction"), QStringLiteral("inbound"));
    if (!call.contains(QStringLiteral("state"))) call.insert(QStringLiteral("state"), QStringLiteral("answered"));
    if (!call.contains(QStringLiteral("movable"))) call.insert(QStringLiteral("movable"), true);
    QJsonArray live = listOf(s, QStringLiteral("calls.live"));
    live.append(call);
    setList(s, QStringLiteral("calls.live"), live);
    return Reply::json(call);
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/calls/park"), [s](const Request& r) {
    QJsonObject call = r.json();
    if (call.contains(u"unpark_dial")) {
      QJsonObject codes = mapOf(s, QStringLiteral("calls.unpark_dials"));
      codes.insert(QString::number(call.value(u"orbit").toInt()), call.take(QStringLiteral("unpark_dial")));
      setMap(s, QStringLiteral("calls.unpark_dials"), codes);
    }
    QJsonArray parked = listOf(s, QStringLiteral("calls.parked"));
    parked.append(call);
    setList(s, QStringLiteral("calls.parked"), parked);
    return Reply::json(call);
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/calls/lookup"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const auto call = liveCall(s, QStringLiteral("sip_call_id"), r.json().value(u"sip_call_id").toString());
    if (!call) return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    return Reply::json(QJsonObject{{QStringLiteral("call_id"), call->value(u"call_id")}});
  });

  const auto recording = [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    if (!liveCall(s, QStringLiteral("call_id"), id))
      return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    QJsonObject states = mapOf(s, QStringLiteral("calls.recording"));
    QString state = states.value(id).toString(QStringLiteral("off"));
    if (r.method == u"POST") {
      const QString action = r.json().value(u"action").toString();
      if (action == u"start")
        state = QStringLiteral("recording");
      else if (action == u"pause")
        state = QStringLiteral("paused");
      else if (action == u"resume")
        state = QStringLiteral("recording");
      else if (action == u"stop") {
        if (state == u"off")
          return Reply::problem(409, QStringLiteral("VELK-REC-NOT-RECORDING"), QStringLiteral("Not recording"));
        state = QStringLiteral("off");
      } else {
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("action"));
      }
      states.insert(id, state);
      setMap(s, QStringLiteral("calls.recording"), states);
    }
    return Reply::json(recordingReply(id, state));
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/calls/:id/recording"), recording);
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/calls/:id/recording"), recording);

  const auto newConference = [s](const QStringList& members) {
    const int seq = s->state().value(QStringLiteral("calls.conference_seq")).toInt() + 1;
    s->state().insert(QStringLiteral("calls.conference_seq"), seq);
    const QString id = QStringLiteral("conf-%1").arg(seq);
    QJsonObject all = mapOf(s, QStringLiteral("calls.conferences"));
    all.insert(id, QJsonArray::fromStringList(members));
    setMap(s, QStringLiteral("calls.conferences"), all);
    return id;
  };
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/calls/:id/video-conference"),
                    [s, newConference](const Request& r) {
                      if (s->bearerUser(r).isEmpty()) return unauthorized();
                      const QString id = r.params.value(QStringLiteral("id"));
                      if (!liveCall(s, QStringLiteral("call_id"), id))
                        return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"),
                                              QStringLiteral("No such call"));
                      return Reply::json(QJsonObject{{QStringLiteral("conference_id"), newConference({id})}});
                    });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/calls/:id/split"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const auto call = liveCall(s, QStringLiteral("call_id"), r.params.value(QStringLiteral("id")));
    if (!call || (call->contains(u"user") && call->value(u"user").toString() != user))
      return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    return noContent();
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/calls/:id/conference"), [s, newConference](const Request& r) {
        if (s->bearerUser(r).isEmpty()) return unauthorized();
        const QString a = r.params.value(QStringLiteral("id"));
        const QString b = r.json().value(u"with_call_id").toString();
        if (!liveCall(s, QStringLiteral("call_id"), a) || !liveCall(s, QStringLiteral("call_id"), b))
          return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
        return Reply::json(QJsonObject{{QStringLiteral("conference_id"), newConference({a, b})}});
      });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/calls/conference/:cid/add"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QString cid = r.params.value(QStringLiteral("cid"));
    const QString callId = r.json().value(u"call_id").toString();
    QJsonObject all = mapOf(s, QStringLiteral("calls.conferences"));
    if (!all.contains(cid))
      return Reply::problem(404, QStringLiteral("VELK-CONF-NOT-FOUND"), QStringLiteral("No such conference"));
    if (!liveCall(s, QStringLiteral("call_id"), callId))
      return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    QJsonArray members = all.value(cid).toArray();
    members.append(callId);
    all.insert(cid, members);
    setMap(s, QStringLiteral("calls.conferences"), all);
    return noContent();
  });

  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/calls/:id/pull"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    const QString device = r.json().value(u"device_id").toString();
    if (!liveCall(s, QStringLiteral("call_id"), id))
      return Reply::problem(404, QStringLiteral("VELK-CALL-NOT-FOUND"), QStringLiteral("No such call"));
    bool known = false;
    for (const QJsonValue& d : listOf(s, QStringLiteral("calls.devices")))
      known = known || d.toObject().value(u"id").toString() == device;
    if (!known)
      return Reply::problem(409, QStringLiteral("VELK-PULL-DEVICE-UNAVAILABLE"), QStringLiteral("Device unavailable"));
    QJsonArray pulls = listOf(s, QStringLiteral("calls.pulls"));
    pulls.append(QJsonObject{{QStringLiteral("call_id"), id}, {QStringLiteral("device_id"), device}});
    setList(s, QStringLiteral("calls.pulls"), pulls);
    return Reply::json(
        QJsonObject{{QStringLiteral("call_id"), id}, {QStringLiteral("status"), QStringLiteral("ringing")}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/park-slots"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QJsonArray parked = listOf(s, QStringLiteral("calls.parked"));
    const QJsonObject codes = mapOf(s, QStringLiteral("calls.unpark_dials"));
    std::set<int> numbers{1, 2, 3};
    for (const QJsonValue& v : parked) numbers.insert(v.toObject().value(u"orbit").toInt());
    QJsonArray orbits;
    for (const int orbit : numbers) {
      QJsonArray calls;
      for (const QJsonValue& v : parked)
        if (v.toObject().value(u"orbit").toInt() == orbit)
          calls.append(QJsonObject{{QStringLiteral("parker"), v.toObject().value(u"parker")},
                                   {QStringLiteral("waiting_secs"), 5}});
      const QString key = QString::number(orbit);
      orbits.append(QJsonObject{
          {QStringLiteral("calls"), calls},
          {QStringLiteral("orbit"), orbit},
          {QStringLiteral("park_dial"), QStringLiteral("*0%1").arg(orbit)},
          {QStringLiteral("unpark_dial"), codes.contains(key) ? codes.value(key) : QStringLiteral("*1%1").arg(orbit)}});
    }
    return Reply::json(QJsonObject{{QStringLiteral("fallback"), QJsonValue()},
                                   {QStringLiteral("slots"), orbits},
                                   {QStringLiteral("timeout_secs"), 120}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/live-calls"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    QJsonArray calls;
    for (const QJsonValue& v : listOf(s, QStringLiteral("calls.live"))) {
      QJsonObject c = v.toObject();
      c.remove(QStringLiteral("sip_call_id"));
      calls.append(c);
    }
    return Reply::json(QJsonObject{{QStringLiteral("calls"), calls},
                                   {QStringLiteral("devices"), listOf(s, QStringLiteral("calls.devices"))}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/caller-ids"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    return Reply::json(QJsonObject{{QStringLiteral("items"), listOf(s, QStringLiteral("caller_ids.items"))}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/door-phones"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QJsonArray all = listOf(s, QStringLiteral("doors.list"));
    const int size = std::max(1, s->state().value(QStringLiteral("doors.page_size")).toInt());
    const int from = r.queryValue(QStringLiteral("cursor")).toInt();
    QJsonArray items;
    for (int i = from; i < all.size() && i < from + size; ++i) items.append(all[i]);
    const bool more = from + size < all.size();
    return Reply::json(
        QJsonObject{{QStringLiteral("items"), items},
                    {QStringLiteral("next_cursor"), more ? QJsonValue(QString::number(from + size)) : QJsonValue()}});
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/door-phones/:id/open"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    std::optional<QJsonObject> door;
    for (const QJsonValue& v : listOf(s, QStringLiteral("doors.list")))
      if (v.toObject().value(u"id").toString() == id) door = v.toObject();
    if (!door) return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such door"));
    if (s->state().value(QStringLiteral("doors.outside_hours")).toBool())
      return Reply::problem(403, QStringLiteral("VELK-DOOR-OUTSIDE-HOURS"), QStringLiteral("Outside hours"));
    if (!door->value(u"can_open").toBool())
      return Reply::problem(409, QStringLiteral("VELK-DOOR-NOT-IN-CALL"), QStringLiteral("Answer first"));
    QJsonArray opened = listOf(s, QStringLiteral("doors.opened"));
    opened.append(id);
    setList(s, QStringLiteral("doors.opened"), opened);
    return Reply::json(
        QJsonObject{{QStringLiteral("method"), QStringLiteral("dtmf")}, {QStringLiteral("status"), 200}});
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/door-phones/:id/snapshot"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    s->state().insert(QStringLiteral("doors.snapshots"),
                      s->state().value(QStringLiteral("doors.snapshots")).toInt() + 1);
    Reply reply{200,
                {{"Content-Type", "image/png"}},
                doorPicture() + r.params.value(u"id"_qs).toUtf8(),
                s->state().value(QStringLiteral("doors.snapshot_delay_ms")).toInt(),
                false,
                false};
    return reply;
  });
});

}  // namespace
}  // namespace tarn::devserver
