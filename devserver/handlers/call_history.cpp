// The signed-in user's call history, calls-seen mark, call notes and dial codes.
//
//   GET /api/v1/me/calls?cursor=&filter=...&limit=   {"items": [record], "next_cursor": text|null}
//       The fixture's "calls.records" (or generated ones, below), newest first; a record's
//       "user_id" names its owner and is never sent (none: the fixture's first account, the
//       demo user; generated ones are that account's too), so no caller sees another's. Filters
//       "field:eq:value" on user_id, direction and disposition; a user_id other than the
//       caller's gives no records. limit 1..200 (default 50); a bad limit or cursor gets 400.
//   GET /api/v1/me/calls/:id/transcript   the transcript of a call of the caller's history: state
//       "calls.transcripts" (or the fixture's) keyed by call id; 404 for a call that is not the
//       caller's or has none; state "calls.transcript_forbidden" true answers 403,
//       "calls.transcript_fail" n > 0 answers 500 n times
//   GET /api/v1/me/calls-seen, PUT (no body) sets the mark to now   {"seen_at": text|null}
//   GET /api/v1/cdr/:id/note     {"call_id", "body", "version", "visibility", "updated_at"}; a call
//                                without a note has body null and version 0; 404 while state
//                                "calls.note.pending.<id>" counts down (the record is not there yet)
//   PUT /api/v1/cdr/:id/note     If-Match must name the current version ("\"v3\""): 428 without,
//                                412 another
//   GET /api/v1/me/dial-codes    the fixture's "dial_codes" (state "calls.dial_codes": others in their place)
//   GET /api/v1/me/shortcuts     {"bindings": {...}}; PUT needs If-Match "*" (428 without, 412 another) and a
//                                "bindings" object (else 400), and answers with what it keeps
//   GET /api/v1/me/vip-callers   {"callers": [...]} with ETag "\"vip-<version>\""; PUT needs
//                                If-Match with the current tag ("*" only before the first write),
//                                else 412 (428 without)
// Every route answers 401 without a valid bearer token.
//
// State (GET/POST /_control/state):
//   "calls.generated":  n > 0: n generated records of the fixture's first account instead of the
//                       fixture's (one per minute back from 2026-12-01T12:00:00Z; every third
//                       inbound and unanswered)
//   "calls.records":    records in place of the fixture's (a missing user_id is the first account's)
//   "calls.fail_request": n: the n-th calls request (1-based) answers 500
//   "calls.requests":   counter of calls requests
//   "calls.seen_at":    the calls-seen mark ("" for none)
//   "shortcuts.bindings": the user's shortcut map (an object)
//   "vip.callers", "vip.version": the VIP list and its version
//   These, and "calls.note.<id>", are the first account's; another user's own copy is under
//   "<key>@<user id>", so no user reads or changes another's.
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <optional>

namespace tarn::devserver {
namespace {

QJsonObject generatedRecord(int index, const QString& userId) {
  const QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(-60LL * index);
  const bool inbound = index % 2 == 0;
  const bool missed = index % 3 == 0 && inbound;
  const QString other = QStringLiteral("+4930%1").arg(1000000 + index);
  return QJsonObject{{QStringLiteral("id"), QStringLiteral("cdr-g%1").arg(index + 1, 5, 10, QLatin1Char('0'))},
                     {QStringLiteral("user_id"), userId},
                     {QStringLiteral("answered_by"), missed ? QString() : userId},
                     {QStringLiteral("callee"), inbound ? QStringLiteral("201") : other},
                     {QStringLiteral("callee_e164"), inbound ? QString() : other},
                     {QStringLiteral("caller"), inbound ? other : QStringLiteral("201")},
                     {QStringLiteral("caller_e164"), inbound ? other : QString()},
                     {QStringLiteral("caller_name"), inbound ? QStringLiteral("Caller %1").arg(index + 1) : QString()},
                     {QStringLiteral("did"), QString()},
                     {QStringLiteral("direction"), inbound ? QStringLiteral("inbound") : QStringLiteral("outbound")},
                     {QStringLiteral("disposition"), missed ? QStringLiteral("no_answer") : QStringLiteral("answered")},
                     {QStringLiteral("hangup_by"), QStringLiteral("caller")},
                     {QStringLiteral("hangup_reason"), QStringLiteral("normal")},
                     {QStringLiteral("hold_ms"), 0},
                     {QStringLiteral("leg_count"), 1},
                     {QStringLiteral("one_way_audio"), false},
                     {QStringLiteral("queue_wait_ms"), 0},
                     {QStringLiteral("ring_ms"), 3000},
                     {QStringLiteral("sip_final_code"), missed ? 487 : 200},
                     {QStringLiteral("start_time"), start.toString(Qt::ISODate)},
                     {QStringLiteral("tags"), QJsonArray()},
                     {QStringLiteral("talk_ms"), missed ? 0 : 1000 * (30 + index % 200)}};
}

// Who a record without an owner belongs to: one account, never whoever asks, or every user
// would see the same calls as their own.
QString defaultOwner(const DevServer& s) {
  return s.fixtureData()
      .value(QStringLiteral("auth"))
      .toObject()
      .value(QStringLiteral("accounts"))
      .toArray()
      .at(0)
      .toObject()
      .value(QStringLiteral("id"))
      .toString();
}

// A state key of what the server keeps per user: the first account's is the plain key (what tests
// set), another user's "<key>@<user id>".
QString userKey(const DevServer& s, const QString& key, const QString& user) {
  return user == defaultOwner(s) ? key : key + u'@' + user;
}

// Every record the server holds, each with its owner's "user_id".
QList<QJsonObject> allRecords(DevServer& s) {
  QList<QJsonObject> out;
  const QString owner = defaultOwner(s);
  const int generated = s.state().value(QStringLiteral("calls.generated")).toInt();
  if (generated > 0) {
    for (int i = 0; i < generated; ++i) out.append(generatedRecord(i, owner));
    return out;
  }
  const QJsonArray fixture =
      s.state().contains(QStringLiteral("calls.records"))
          ? QJsonArray::fromVariantList(s.state().value(QStringLiteral("calls.records")).toList())
          : s.fixtureData().value(QStringLiteral("calls")).toObject().value(QStringLiteral("records")).toArray();
  for (const QJsonValue& v : fixture) {
    QJsonObject o = v.toObject();
    if (!o.contains(QStringLiteral("user_id"))) o.insert(QStringLiteral("user_id"), owner);
    out.append(o);
  }
  std::stable_sort(out.begin(), out.end(), [](const QJsonObject& a, const QJsonObject& b) {
    return a.value(QStringLiteral("start_time")).toString() > b.value(QStringLiteral("start_time")).toString();
  });
  return out;
}

bool passes(const QJsonObject& record, const QStringList& filters) {
  for (const QString& f : filters) {
    const QStringList parts = f.split(u':');
    if (parts.size() < 3 || parts[1] != u"eq") return false;
    const QString value = parts.mid(2).join(u':');
    if (record.value(parts[0]).toString() != value) return false;
  }
  return true;
}

Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }

const ModuleRegistry::Add kCallHistory([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/calls"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    QVariantMap& st = s->state();
    const int request = st.value(QStringLiteral("calls.requests")).toInt() + 1;
    st.insert(QStringLiteral("calls.requests"), request);
    if (st.value(QStringLiteral("calls.fail_request")).toInt() == request)
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("History unavailable"));
    const QUrlQuery query(r.query);
    const QString limitText = query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded);
    bool ok = true;
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
    int offset = 0;
    if (!cursor.isEmpty()) offset = cursor.startsWith(u'o') ? cursor.mid(1).toInt(&ok) : -1;
    if (!ok || limit < 1 || limit > 200 || offset < 0)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
    const QStringList filters = query.allQueryItemValues(QStringLiteral("filter"), QUrl::FullyDecoded);
    QList<QJsonObject> matching;
    for (const QJsonObject& o : allRecords(*s))
      if (o.value(QStringLiteral("user_id")).toString() == user && passes(o, filters)) matching.append(o);
    QJsonArray items;
    for (int i = offset; i < matching.size() && i < offset + limit; ++i) {
      QJsonObject o = matching[i];
      o.remove(QStringLiteral("user_id"));
      items.append(o);
    }
    const bool more = offset + limit < matching.size();
    return Reply::json(QJsonObject{
        {QStringLiteral("items"), items},
        {QStringLiteral("next_cursor"), more ? QJsonValue(QStringLiteral("o%1").arg(offset + limit)) : QJsonValue()}});
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/calls/:id/transcript"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    QVariantMap& st = s->state();
    if (const int fails = st.value(QStringLiteral("calls.transcript_fail")).toInt(); fails > 0) {
      st.insert(QStringLiteral("calls.transcript_fail"), fails - 1);
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Transcripts unavailable"));
    }
    if (st.value(QStringLiteral("calls.transcript_forbidden")).toBool())
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    const QString id = r.params.value(QStringLiteral("id"));
    bool mine = false;
    for (const QJsonObject& o : allRecords(*s))
      mine = mine ||
             (o.value(QStringLiteral("id")).toString() == id && o.value(QStringLiteral("user_id")).toString() == user);
    const QJsonObject transcripts =
        st.contains(QStringLiteral("calls.transcripts"))
            ? QJsonObject::fromVariantMap(st.value(QStringLiteral("calls.transcripts")).toMap())
            : s->fixtureData()
                  .value(QStringLiteral("calls"))
                  .toObject()
                  .value(QStringLiteral("transcripts"))
                  .toObject();
    if (!mine || !transcripts.value(id).isObject())
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No transcript"));
    return Reply::json(transcripts.value(id).toObject());
  });

  const auto seen = [s](const Request& r, bool set) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString key = userKey(*s, QStringLiteral("calls.seen_at"), user);
    if (set) s->state().insert(key, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    const QString mark = s->state().value(key).toString();
    return Reply::json(QJsonObject{{QStringLiteral("seen_at"), mark.isEmpty() ? QJsonValue() : QJsonValue(mark)}});
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/calls-seen"),
                    [seen](const Request& r) { return seen(r, false); });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/calls-seen"),
                    [seen](const Request& r) { return seen(r, true); });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/dial-codes"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (s->state().contains(QStringLiteral("calls.dial_codes")))
      return Reply::json(QJsonObject::fromVariantMap(s->state().value(QStringLiteral("calls.dial_codes")).toMap()));
    return Reply::json(s->fixtureData().value(QStringLiteral("dial_codes")).toObject());
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/shortcuts"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QJsonObject bindings =
        QJsonObject::fromVariantMap(s->state().value(userKey(*s, QStringLiteral("shortcuts.bindings"), user)).toMap());
    return Reply::json(QJsonObject{{QStringLiteral("bindings"), bindings}});
  });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/shortcuts"), [s](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    // The map has no version: "*" is the only tag that can match it.
    if (r.header("If-Match").isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
    if (r.header("If-Match") != "*")
      return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("If-Match \"*\" only"));
    const QJsonValue bindings = r.json().value(QStringLiteral("bindings"));
    if (!bindings.isObject())
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bindings"));
    s->state().insert(userKey(*s, QStringLiteral("shortcuts.bindings"), user), bindings.toObject().toVariantMap());
    return Reply::json(QJsonObject{{QStringLiteral("bindings"), bindings}});
  });

  const auto vipReply = [s](const QString& user, int status = 200) {
    const int version = s->state().value(userKey(*s, QStringLiteral("vip.version"), user)).toInt();
    Reply reply = Reply::json(
        QJsonObject{{QStringLiteral("callers"),
                     QJsonArray::fromStringList(
                         s->state().value(userKey(*s, QStringLiteral("vip.callers"), user)).toStringList())}},
        status);
    reply.headers.append({"ETag", "\"vip-" + QByteArray::number(version) + '"'});
    return reply;
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/vip-callers"), [s, vipReply](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    return vipReply(user);
  });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/vip-callers"), [s, vipReply](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const int version = s->state().value(userKey(*s, QStringLiteral("vip.version"), user)).toInt();
    const QByteArray tag = "\"vip-" + QByteArray::number(version) + '"';
    const QByteArray ifMatch = r.header("If-Match");
    if (ifMatch.isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
    if (ifMatch != tag && !(ifMatch == "*" && version == 0))
      return Reply::problem(412, QStringLiteral("VELK-PRECONDITION"), QStringLiteral("The list changed"));
    const QJsonValue callers = r.json().value(QStringLiteral("callers"));
    if (!callers.isArray()) return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("callers"));
    QStringList list;
    for (const QJsonValue& v : callers.toArray()) list.append(v.toString());
    s->state().insert(userKey(*s, QStringLiteral("vip.callers"), user), list);
    s->state().insert(userKey(*s, QStringLiteral("vip.version"), user), version + 1);
    return vipReply(user);
  });

  // A call's note is its writer's own ("private"): each user keeps theirs.
  const auto noteKey = [s](const QString& id, const QString& user) {
    return userKey(*s, QStringLiteral("calls.note.") + id, user);
  };
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/cdr/:id/note"), [s, noteKey](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    // A record the server does not hold yet (the call just ended) answers 404 this many times.
    const QString pendingKey = QStringLiteral("calls.note.pending.") + id;
    const int pending = s->state().value(pendingKey).toInt();
    if (pending > 0) {
      s->state().insert(pendingKey, pending - 1);
      return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such call"));
    }
    const QVariant note = s->state().value(noteKey(id, user));
    if (!note.isValid())
      return Reply::json(QJsonObject{{QStringLiteral("body"), QJsonValue()},
                                     {QStringLiteral("call_id"), id},
                                     {QStringLiteral("updated_at"), QJsonValue()},
                                     {QStringLiteral("version"), 0},
                                     {QStringLiteral("visibility"), QStringLiteral("private")}});
    return Reply::json(QJsonObject::fromVariantMap(note.toMap()));
  });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/cdr/:id/note"), [s, noteKey](const Request& r) {
    const QString user = s->bearerUser(r);
    if (user.isEmpty()) return unauthorized();
    const QString id = r.params.value(QStringLiteral("id"));
    const QVariantMap current = s->state().value(noteKey(id, user)).toMap();
    const int version = current.value(QStringLiteral("version"), 0).toInt();
    const QByteArray expected = "\"v" + QByteArray::number(version) + '"';
    if (r.header("If-Match").isEmpty())
      return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match required"));
    if (r.header("If-Match") != expected)
      return Reply::problem(412, QStringLiteral("VELK-PRECONDITION"), QStringLiteral("Version changed"));
    const QJsonObject body = r.json();
    if (const auto wrong = wrongFields(body, {{"body", QJsonValue::String, true}, {"visibility", QJsonValue::String}}))
      return *wrong;
    const QJsonObject note{{QStringLiteral("call_id"), id},
                           {QStringLiteral("body"), body.value(QStringLiteral("body"))},
                           {QStringLiteral("version"), version + 1},
                           {QStringLiteral("visibility"), QStringLiteral("private")},
                           {QStringLiteral("updated_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    s->state().insert(noteKey(id, user), note.toVariantMap());
    return Reply::json(note);
  });
});

}  // namespace
}  // namespace tarn::devserver
