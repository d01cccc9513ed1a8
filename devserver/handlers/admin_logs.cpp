// The console's logs on the stand-in: the audit trail, the SIP event log and the company's call
// records, each behind its scope (403 "VELK-FORBIDDEN" otherwise), with cursor paging
// ("o<offset>"), repeated `filter` parameters ("field:op:value"; 400 for an operator or field a
// route does not know) and limit 1..200 (400 otherwise).
//
//   GET /api/v1/audit-log ?filter=ts:gte:<iso> | action:contains:<text>   "audit:read"
//       -> {items: [AuditEntry], next_cursor}
//   GET /api/v1/logs/sip ?sort=ts &filter=pbx_call_id:eq:<id> | ts:gte:<iso> | ts:lte:<iso>
//       "audit:read" -> {from, until, items: [SipEvent], next_cursor}
//   GET /api/v1/logs/sip/:id   "audit:read" -> the event with pbx_call_id, request, responses
//   GET /api/v1/cdr ?filter=start_time:gte:<iso> | direction:eq:<d> | disposition:eq:<d> |
//       disposition:in:<a,b> | number:contains:<text>   "call_history:read" -> {items, next_cursor}
//
// State: "admin.audit" / "admin.cdr": entries in place of the defaults; "admin.audit_generated" /
// "admin.cdr_generated": n > 0 generated ones (one every 30 s back from now); "admin.sip_events":
// events (each with its pbx_call_id, request and responses) in place of the defaults;
// "admin.logs_broken": a route name ("audit", "sip", "cdr") whose items lack a required key.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"
#include "devserver/handlers/offset_paging.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

#include <optional>

namespace tarn::devserver {
namespace {

// Serves three paged logs from lists that are built or read from state on each request. Each list
// route checks the sign-in and the scope, splits the filters, keeps the records that pass all of
// them and cuts the page from what is left. Because paging comes last, a cursor's offset counts
// matching records and is meaningful only together with the same filters. A generated list wins
// over a stored one, and a stored one over the defaults. The default SIP events and call records
// share ids, which leads from a call to its trace.
Reply unauthorized() { return Reply::problem(401, QStringLiteral("VELK-UNAUTHORIZED"), QStringLiteral("Sign in")); }
Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
Reply badRequest(const QString& what) { return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), what); }

// No reach is asked for: a grant of the key counts whatever its reach, unlike the checks in the
// console's own routes.
bool holds(DevServer& s, const QString& user, const char* key) { return adminHoldsAny(s, user, {key}); }

// One fixed form, UTC with milliseconds and a final Z, gives times of equal length, which lets
// notBefore take its quick path.
QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// a >= b for ISO times; texts of one UTC form compare as text (the big lists are read often).
bool notBefore(const QString& a, const QString& b) {
  // Text order equals time order only for the same layout. "2026-12-28T08:15:00.000Z" has 24
  // characters and "2026-12-28T09:15:00+01:00" has 25, so that pair is parsed and found to be the
  // same instant.
  if (a.size() == b.size() && a.endsWith(u'Z') && b.endsWith(u'Z')) return a >= b;
  return QDateTime::fromString(a, Qt::ISODateWithMs) >= QDateTime::fromString(b, Qt::ISODateWithMs);
}

// The three parts just as the client sent them. Splitting does not judge field or operator; the
// routes decide which ones they know.
struct Filter {
  QString field;
  QString op;
  QString value;
};

// Every filter, or none when one is not of the form field:op:value.
std::optional<QList<Filter>> filtersOf(const QUrlQuery& q) {
  QList<Filter> out;
  // Full decoding comes before the split, so a colon sent as %3A separates the parts as well.
  for (const QString& f : q.allQueryItemValues(QStringLiteral("filter"), QUrl::FullyDecoded)) {
    const qsizetype a = f.indexOf(u':');
    // Only the first two colons split, since a time holds colons of its own: in
    // "ts:gte:2026-12-28T08:00:00.000Z" they stand at 2 and 6 and the rest is the value.
    // "direction:eq" has no second colon and makes the whole request fail; "direction:eq:" passes
    // with an empty value.
    const qsizetype b = a < 0 ? -1 : f.indexOf(u':', a + 1);
    if (b < 0) return std::nullopt;
    out.append({f.left(a), f.mid(a + 1, b - a - 1), f.mid(b + 1)});
  }
  // A request without filters gives an empty list, which lets every record pass and is not the
  // same as no result.
  return out;
}

// The page of `items` at the request's cursor and limit; none for a bad cursor or limit.
std::optional<QJsonObject> pageOf(const QList<QJsonObject>& items, const Request& r) {
  QJsonArray all;
  for (const QJsonObject& o : items) all.append(o);
  return requestedPage(r, all);
}

QList<QJsonObject> listOf(DevServer& s, const char* key) {
  // A missing key also gives an empty list, so callers test with contains first to tell "nothing
  // stored" from "stored as empty".
  QList<QJsonObject> out;
  for (const QVariant& v : s.state().value(QLatin1String(key)).toList())
    out.append(QJsonObject::fromVariantMap(v.toMap()));
  return out;
}

bool broken(DevServer& s, const char* route) {
  // The state holds a single name, so at most one route is broken at a time.
  return s.state().value(QStringLiteral("admin.logs_broken")).toString() == QLatin1String(route);
}

// --- audit

QJsonObject auditEntry(const QString& id, const QDateTime& ts, const char* action, const char* outcome,
                       const char* actorType, const QJsonValue& details = QJsonValue()) {
  // Details that are not given are sent as JSON null; the key itself is always there.
  return {{"action", action},
          {"actor_id", "u-demo"},
          {"actor_name", "Demo User"},
          {"actor_type", actorType},
          {"channel", "console"},
          {"details", details},
          {"diff_hash", "h0"},
          {"entity_id", "u-anna"},
          {"entity_name", "Anna Berg"},
          {"entity_type", "user"},
          {"id", id},
          {"ip", "192.0.2.10"},
          {"outcome", outcome},
          {"ts", iso(ts)}};
}

// Generated lists are made once per size (big ones are read page by page).
template <typename Make>
const QList<QJsonObject>& generatedOnce(const char* kind, int n, Make make) {
  // Shared by the whole process and kept until it ends. The times are therefore fixed when a size
  // is first asked for, so the pages of one list fit together however late they are read. The key
  // joins kind and size, which keeps 100 audit entries apart from 100 call records. Callers return
  // a copy, which matters because a later insert into the hash may move its values.
  static QHash<QString, QList<QJsonObject>> cache;
  const QString key = QLatin1String(kind) + QString::number(n);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, make());
  return *it;
}

QList<QJsonObject> auditEntries(DevServer& s) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const int generated = s.state().value(QStringLiteral("admin.audit_generated")).toInt();
  // Zero, a missing key or a negative number turns generation off.
  if (generated > 0)
    return generatedOnce("audit", generated, [&] {
      QList<QJsonObject> out;
      // Newest first, numbered from a-00001. The remainder test makes every seventh entry a failed
      // sign-in, beginning with i = 3, which is a-00004, then a-00011.
      for (int i = 0; i < generated; ++i)
        out.append(auditEntry(QStringLiteral("a-%1").arg(i + 1, 5, 10, QLatin1Char('0')), now.addSecs(-30LL * i),
                              i % 7 == 3 ? "auth.login_failed" : "user.update", i % 7 == 3 ? "failure" : "success",
                              "user"));
      return out;
    });
  // Tested by presence, so a stored empty list gives an empty log and not the defaults.
  if (s.state().contains(QStringLiteral("admin.audit"))) return listOf(s, "admin.audit");
  // The three recent entries stay within the local day (a client's "today") just after midnight
  // too: then they are spread between midnight and now.
  const QDateTime midnight = QDateTime(now.toLocalTime().date(), QTime(0, 0), Qt::LocalTime).toUTC();
  // 1800 s is the age of the oldest recent entry; up to and including 00:30 local time it would
  // fall on or before midnight.
  const bool spread = now.addSecs(-1800) <= midnight;
  const auto recent = [&](qint64 secondsAgo) {
    // The age is scaled from a span of 2400 s to the time since midnight. At 00:20 that is
    // 1,200,000 ms, so the ages 600, 1200 and 1800 become 00:15, 00:10 and 00:05. As 2400 is more
    // than the greatest age, the oldest entry still lies after midnight, and the order is kept.
    return spread ? midnight.addMSecs(midnight.msecsTo(now) * (2400 - secondsAgo) / 2400) : now.addSecs(-secondsAgo);
  };
  // The details come as a flat object, null, a list and a nested object, so a client cannot count
  // on one shape. The last entry is three days old and lies outside today.
  return {auditEntry("a-1", recent(600), "user.password_reset", "success", "user",
                     QJsonObject{{"mail", "anna@example.com"}, {"attempt", 2}}),
          auditEntry("a-2", recent(1200), "auth.login.mfa_failed", "failure", "user"),
          auditEntry("a-3", recent(1800), "bulk_import", "denied", "api_key", QJsonArray{1, 2}),
          auditEntry("a-4", now.addSecs(-3 * 86400), "role.assign", "success", "system",
                     QJsonObject{{"role", "admin"}, {"scope", QJsonObject{{"reach", "company"}}}})};
}

// --- SIP events

QJsonObject sipEvent(const QString& id, const QString& callId, const QDateTime& ts, const char* method,
                     const char* direction, int status, const char* reason, const char* cause, const char* velkCause) {
  // The bare id is kept as pbx_call_id, which the filter compares, while call_id carries a suffix:
  // "cdr-1" becomes "cdr-1@pbx".
  return {{"auth", "none"},
          {"call_id", callId + "@pbx"},
          {"cause", cause},
          {"cseq", 1},
          {"direction", direction},
          {"duration_ms", 12},
          {"expires", QJsonValue()},
          {"extension", "201"},
          {"from_uri", "sip:201@velk.test"},
          {"id", id},
          {"kind", "call"},
          {"method", method},
          {"peer_ip", "192.0.2.40"},
          {"peer_port", 5060},
          {"reason", reason},
          {"request_uri", "sip:+493012345@trunk"},
          {"status", status},
          {"to_uri", "sip:+493012345@trunk"},
          {"transport", "udp"},
          {"trunk", "main-trunk"},
          {"ts", iso(ts)},
          {"user_agent", "Velk/1.0"},
          {"velk_cause", velkCause},
          {"pbx_call_id", callId}};
}

QJsonObject message(const char* direction, const QString& startLine, int status, const QString& body) {
  // A null QString means no body and becomes JSON null, whereas an empty but non-null one stays a
  // string. Requests pass status 0, which is sent as null too.
  return {{"body", body.isNull() ? QJsonValue() : QJsonValue(body)},
          {"direction", direction},
          {"headers", QJsonArray{QJsonObject{{"name", "Via"}, {"value", "SIP/2.0/UDP 192.0.2.40;branch=z9hG4bK1"}},
                                 QJsonObject{{"name", "CSeq"}, {"value", "1 INVITE"}}}},
          {"raw", startLine},
          {"start_line", startLine},
          {"status", status > 0 ? QJsonValue(status) : QJsonValue()},
          {"ts", QJsonValue()}};
}

QList<QJsonObject> sipEvents(DevServer& s) {
  if (s.state().contains(QStringLiteral("admin.sip_events"))) return listOf(s, "admin.sip_events");
  // The trace of every default call record: an INVITE that a busy callee refused.
  QList<QJsonObject> out;
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString calls[] = {QStringLiteral("cdr-1"), QStringLiteral("cdr-2")};
  int n = 0;
  for (const QString& call : calls) {
    // The ids and the ages of 3600 and 7200 s repeat those of cdr-1 and cdr-2 in cdrRecords, so a
    // record's id finds its trace through pbx_call_id. Change both places together.
    const QDateTime start = now.addSecs(call == u"cdr-1" ? -3600 : -7200);
    // The counter runs on across the calls: cdr-1 gets sip-1 and sip-2, cdr-2 gets sip-3 and
    // sip-4. The events are rebuilt on each request, so these ids must come out the same for an id
    // taken from the list to be found by the single-event route.
    QJsonObject invite = sipEvent(QStringLiteral("sip-%1").arg(++n), call, start, "INVITE", "out", 486, "Busy Here",
                                  "busy_here", call == u"cdr-1" ? "callee_busy" : "");
    invite.insert(QStringLiteral("request"),
                  message("out", QStringLiteral("INVITE sip:+493012345@trunk SIP/2.0"), 0,
                          QStringLiteral("v=0\r\no=- 1 1 IN IP4 192.0.2.40\r\n<b>not markup</b>")));
    invite.insert(QStringLiteral("responses"),
                  QJsonArray{message("in", QStringLiteral("SIP/2.0 100 Trying"), 100, QString()),
                             message("in", QStringLiteral("SIP/2.0 486 Busy Here"), 486, QStringLiteral(""))});
    out.append(invite);
    QJsonObject bye = sipEvent(QStringLiteral("sip-%1").arg(++n), call, start.addSecs(5), "BYE", "out", 0, "", "", "");
    bye.insert(QStringLiteral("request"),
               message("out", QStringLiteral("BYE sip:+493012345@trunk SIP/2.0"), 0, QString()));
    bye.insert(QStringLiteral("responses"), QJsonArray{});
    out.append(bye);
  }
  return out;
}

// Takes the event by value, so the caller's copy keeps the removed keys. They are sent only by the
// single-event route.
QJsonObject listedEvent(QJsonObject e) {
  e.remove(QStringLiteral("pbx_call_id"));
  e.remove(QStringLiteral("request"));
  e.remove(QStringLiteral("responses"));
  return e;
}

// --- call records

QJsonObject cdr(const QString& id, const QDateTime& start, const char* direction, const char* disposition,
                const QString& caller, const QString& callerName, const QString& callee, qint64 talkMs, int sipCode,
                const QJsonValue& answer) {
  // A null answer time marks a call nobody took: answered_by is then empty and mos is null. The
  // end is the start plus 30 s plus the talk time in whole seconds, so 65000 ms of talk ends 95 s
  // after the start. The did is filled for inbound calls only.
  return {{"answer_time", answer},
          {"answered_by", answer.isNull() ? "" : "u-anna"},
          {"callee", callee},
          {"callee_e164", ""},
          {"caller", caller},
          {"caller_e164", ""},
          {"caller_name", callerName},
          {"did", QLatin1String(direction) == u"inbound" ? "+4930555000" : ""},
          {"direction", direction},
          {"disposition", disposition},
          {"end_time", iso(start.addSecs(30 + talkMs / 1000))},
          {"hangup_by", "caller"},
          {"hangup_reason", "normal"},
          {"hold_ms", 0},
          {"id", id},
          {"leg_count", 1},
          {"mos", answer.isNull() ? QJsonValue() : QJsonValue(4.26)},
          {"one_way_audio", false},
          {"queue_wait_ms", 0},
          {"reject_reason", QJsonValue()},
          {"ring_ms", 4000},
          {"sip_final_code", sipCode},
          {"start_time", iso(start)},
          {"tags", QJsonArray{}},
          {"talk_ms", talkMs}};
}

QList<QJsonObject> cdrRecords(DevServer& s) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const int generated = s.state().value(QStringLiteral("admin.cdr_generated")).toInt();
  if (generated > 0)
    return generatedOnce("cdr", generated, [&] {
      QList<QJsonObject> out;
      for (int i = 0; i < generated; ++i) {
        const QDateTime start = now.addSecs(-30LL * i);
        // Every third call is missed and the direction alternates, so both outcomes occur in both
        // directions. For i = 0 the call is inbound, missed, with 487 and no talk; for i = 1 it is
        // outbound and answered with 31000 ms. Talk times of answered calls run from 30 to 229 s.
        const bool missed = i % 3 == 0;
        out.append(cdr(QStringLiteral("cdr-g%1").arg(i + 1, 5, 10, QLatin1Char('0')), start,
                       i % 2 ? "outbound" : "inbound", missed ? "no_answer" : "answered",
                       QStringLiteral("+4930%1").arg(1000000 + i), QString(), QStringLiteral("201"),
                       missed ? 0 : 1000 * (30 + i % 200), missed ? 487 : 200,
                       missed ? QJsonValue() : QJsonValue(iso(start.addSecs(4)))));
      }
      return out;
    });
  if (s.state().contains(QStringLiteral("admin.cdr"))) return listOf(s, "admin.cdr");
  const QDateTime a = now.addSecs(-3600);
  const QDateTime b = now.addSecs(-7200);
  // Ten days back, so a start_time filter for the last week leaves cdr-3 out. Its 3723000 ms of
  // talk are 1 h 2 min 3 s.
  const QDateTime c = now.addSecs(-10 * 86400);
  return {cdr("cdr-1", a, "inbound", "answered", "+4930111222", "Alina Berg", "201", 65000, 200, iso(a.addSecs(4))),
          cdr("cdr-2", b, "outbound", "failed", "201", "  ", "+4930999888", 0, 503, QJsonValue()),
          cdr("cdr-3", c, "internal", "answered", "202", "Ben", "203", 3723000, 200, iso(c.addSecs(2)))};
}

bool cdrPasses(const QJsonObject& r, const Filter& f) {
  if (f.field == u"start_time" && f.op == u"gte")
    return notBefore(r.value(QStringLiteral("start_time")).toString(), f.value);
  if (f.field == u"direction" && f.op == u"eq") return r.value(QStringLiteral("direction")).toString() == f.value;
  if (f.field == u"disposition" && f.op == u"eq") return r.value(QStringLiteral("disposition")).toString() == f.value;
  // The parts are compared whole and without trimming. "failed,no_answer" keeps only cdr-2 of the
  // defaults, and a blank after the comma would become part of the name.
  if (f.field == u"disposition" && f.op == u"in")
    return f.value.split(u',').contains(r.value(QStringLiteral("disposition")).toString());
  // Either end of the call may match: "201" finds cdr-1 by its callee and cdr-2 by its caller, but
  // not cdr-3.
  if (f.field == u"number" && f.op == u"contains")
    return r.value(QStringLiteral("caller")).toString().contains(f.value) ||
           r.value(QStringLiteral("callee")).toString().contains(f.value);
  return false;
}

const ModuleRegistry::Add kAdminLogs([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/audit-log"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (!holds(*s, s->bearerUser(r), "audit:read")) return forbidden();
    const QUrlQuery q(r.query);
    const std::optional<QList<Filter>> filters = filtersOf(q);
    if (!filters) return badRequest(QStringLiteral("filter"));
    QList<QJsonObject> matching;
    for (QJsonObject e : auditEntries(*s)) {
      bool pass = true;
      for (const Filter& f : *filters) {
        // Filters add up, so an entry must pass each one, and a repeated ts filter works as the
        // later of its times. The action match is case-sensitive text: "login" finds a-2 among the
        // defaults.
        if (f.field == u"ts" && f.op == u"gte")
          pass = pass && notBefore(e.value(QStringLiteral("ts")).toString(), f.value);
        else if (f.field == u"action" && f.op == u"contains")
          pass = pass && e.value(QStringLiteral("action")).toString().contains(f.value);
        else
          return badRequest(QStringLiteral("filter ") + f.field);
      }
      if (!pass) continue;
      // Done after the filters because ts:gte still has to read the key.
      if (broken(*s, "audit")) e.remove(QStringLiteral("ts"));
      matching.append(e);
    }
    const std::optional<QJsonObject> page = pageOf(matching, r);
    return page ? Reply::json(*page) : badRequest(QStringLiteral("limit or cursor"));
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/logs/sip"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (!holds(*s, s->bearerUser(r), "audit:read")) return forbidden();
    const QUrlQuery q(r.query);
    const std::optional<QList<Filter>> filters = filtersOf(q);
    if (!filters) return badRequest(QStringLiteral("filter"));
    // Both start out invalid, so leaving out either ts filter fails the window check below. Of
    // repeated bounds the last one counts.
    QDateTime from, until;
    QList<QJsonObject> matching;
    for (const Filter& f : *filters) {
      if (f.field == u"ts" && f.op == u"gte")
        from = QDateTime::fromString(f.value, Qt::ISODateWithMs);
      else if (f.field == u"ts" && f.op == u"lte")
        until = QDateTime::fromString(f.value, Qt::ISODateWithMs);
      else if (!(f.field == u"pbx_call_id" && f.op == u"eq"))
        return badRequest(QStringLiteral("filter ") + f.field);
    }
    // Exactly 24 hours still pass. An `until` before `from` gives a negative span, which passes
    // here and then matches no event.
    if (!from.isValid() || !until.isValid() || from.secsTo(until) > 24 * 3600)
      return badRequest(QStringLiteral("a window of at most 24 hours"));
    for (const QJsonObject& e : sipEvents(*s)) {
      const QDateTime ts = QDateTime::fromString(e.value(QStringLiteral("ts")).toString(), Qt::ISODateWithMs);
      // Both ends of the window belong to it.
      bool pass = ts >= from && ts <= until;
      for (const Filter& f : *filters)
        if (f.field == u"pbx_call_id") pass = pass && e.value(QStringLiteral("pbx_call_id")).toString() == f.value;
      if (!pass) continue;
      // Stripped only now, since the filter above reads pbx_call_id from the full event.
      QJsonObject listed = listedEvent(e);
      if (broken(*s, "sip")) listed.remove(QStringLiteral("method"));
      matching.append(listed);
    }
    std::optional<QJsonObject> page = pageOf(matching, r);
    if (!page) return badRequest(QStringLiteral("limit or cursor"));
    // The window goes back in UTC whatever offset it came with: 09:00+01:00 returns as
    // 08:00:00.000Z.
    page->insert(QStringLiteral("from"), iso(from));
    page->insert(QStringLiteral("until"), iso(until));
    return Reply::json(*page);
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/logs/sip/:id"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (!holds(*s, s->bearerUser(r), "audit:read")) return forbidden();
    // Searches the full events without a time window, and sends the match with its request and
    // responses.
    for (const QJsonObject& e : sipEvents(*s))
      if (e.value(QStringLiteral("id")).toString() == r.params.value(QStringLiteral("id"))) return Reply::json(e);
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such event"));
  });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/cdr"), [s](const Request& r) {
    if (s->bearerUser(r).isEmpty()) return unauthorized();
    if (!holds(*s, s->bearerUser(r), "call_history:read")) return forbidden();
    const QUrlQuery q(r.query);
    const std::optional<QList<Filter>> filters = filtersOf(q);
    if (!filters) return badRequest(QStringLiteral("filter"));
    // Fields are checked before the records are built, so an unknown one is answered 400 even when
    // there are no records.
    for (const Filter& f : *filters)
      if (!(f.field == u"start_time" || f.field == u"direction" || f.field == u"disposition" || f.field == u"number"))
        return badRequest(QStringLiteral("filter ") + f.field);
    QList<QJsonObject> matching;
    for (QJsonObject c : cdrRecords(*s)) {
      bool pass = true;
      for (const Filter& f : *filters) pass = pass && cdrPasses(c, f);
      if (!pass) continue;
      // The key is taken from this loop's copy, so the cached generated records keep it for
      // requests made after the state is reset.
      if (broken(*s, "cdr")) c.remove(QStringLiteral("talk_ms"));
      matching.append(c);
    }
    const std::optional<QJsonObject> page = pageOf(matching, r);
    return page ? Reply::json(*page) : badRequest(QStringLiteral("limit or cursor"));
  });
});

}  // namespace
}  // namespace tarn::devserver
