// The supervisor console's live picture and commands on the stand-in server, one picture for all
// users (reset with the server).
//
//   GET  /api/v1/supervisor/panel                  {live, queues: [{id, name, number, waiting,
//                                                  calls (with their supervision), agents}]}
//   POST /api/v1/supervisor/calls/:id/monitor      {device_id: string|null, mode} a new supervision
//        of an answered queue call -> the Supervision, not yet connected; 409 while another user
//        supervises it, 404 for no such call
//   PUT  /api/v1/supervisor/calls/:id/monitor      {mode}: the user's own supervision -> connected;
//        409 when the user does not supervise it
//   PUT  /api/v1/supervisor/agents/:id/login       {logged_in} -> {extension_id, logged_in, queue_ids}
//   PUT  /api/v1/supervisor/agents/:id/status      {kind: "away"|"available"} -> {extension_id, kind,
//                                                  queue_ids}; 422 for another kind
//   (these need "queues:monitor")
//   GET  /api/v1/call-control/calls                {items: [LiveCall]}
//   POST /api/v1/call-control/calls/:id/drop       the call goes; 409 for an emergency call
//   POST /api/v1/call-control/calls/:id/transfer   {destination, participant_id, voicemail_extension}
//        the participant's number becomes the destination; 422 for an empty destination, 404 for
//        no such participant
//   (these need "calls:control")
//   GET  /api/v1/queues/:id/callbacks              ?filter=status:in:a,b (repeatable) &limit (1..200)
//        -> {items: [QueueCallback], next_cursor: null}; 404 for a queue the queue list lacks
//   POST /api/v1/queues/:id/callbacks/:cb/cancel   a pending callback -> cancelled; 409 otherwise
//   POST /api/v1/queues/:id/callbacks/:cb/retry    a failed callback -> pending, one more attempt
//        allowed; 409 otherwise
//   (these need "callbacks:approve" or "queues:write"; the queues are those of GET /queues)
//   GET  /api/v1/me/supervisor-summary             {generated_at, live_calls, queues: {waiting,
//        longest_wait_secs, agents_logged_in, agents_total}} from the picture and the call list;
//        "supervisor.summary" in the state is the reply instead; "queues:monitor" or "queues:read"
// Modes are "listen", "whisper", "barge" (400 otherwise). Ids are single path segments.
//
// Control: POST /_control/supervisor/end {call_id}: the call's supervision ends.
// State: "supervisor.callbacks": {queue id: [QueueCallback]} in place of the defaults;
// "supervisor.panel" / "supervisor.calls": the picture and the call list every reset
// starts from, in place of the defaults; "supervisor.fail": n: the next n requests answer 500.
// A supervision's level is 40 + 10 per mode change.
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

#include <algorithm>

namespace tarn::devserver {

// admin_monitor_ring.cpp: a new supervision rings the supervisor's line (when set up).
void ringSupervisor(DevServer& server, const QJsonObject& supervision);

namespace {

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }
Reply notFound(const char* what) {
  return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such %1").arg(QLatin1String(what)));
}

QJsonObject agent(const char* ext, const char* name, const char* number, const char* state, bool in) {
  QJsonObject a{{"extension_id", ext}, {"name", name}, {"number", number}, {"logged_in", in}};
  if (state) a.insert(QStringLiteral("state"), QLatin1String(state));
  return a;
}

QJsonObject defaultPanel() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  QJsonObject busy = agent("ext-202", "Alan Turing", "202", "busy", true);
  busy.insert(QStringLiteral("call_id"), QStringLiteral("qc/10"));
  busy.insert(QStringLiteral("user_id"), QStringLiteral("u-alan"));
  QJsonObject sales{
      {"id", "q-sales"},
      {"name", "Sales"},
      {"number", "8001"},
      {"waiting",
       QJsonArray{QJsonObject{{"call_id", "w-1"}, {"caller", "+44 20 7946 0018"}, {"joined_ms", now - 42000}},
                  QJsonObject{{"call_id", "w-2"}, {"caller", "Grace Hopper"}, {"joined_ms", now - 9000}}}},
      {"calls", QJsonArray{QJsonObject{{"call_id", "qc/10"},
                                       {"caller", "+44 20 7946 0991"},
                                       {"agent_extension_id", "ext-202"},
                                       {"answered_ms", now - 65000}}}},
      {"agents", QJsonArray{agent("ext-201", "Ada Lovelace", "221", "available", true), busy,
                            agent("ext-203", "Edsger Dijkstra", "203", nullptr, false)}}};
  QJsonObject support{{"id", "q-support"},
                      {"name", "Support"},
                      {"number", "8002"},
                      {"waiting", QJsonArray{}},
                      {"calls", QJsonArray{QJsonObject{{"call_id", "qc-11"},
                                                       {"caller", "Barbara Liskov"},
                                                       {"agent_extension_id", "ext-299"},
                                                       {"answered_ms", now - 3725000},
                                                       {"supervision", QJsonObject{{"call_id", "qc-11"},
                                                                                   {"supervisor_user_id", "u-lead"},
                                                                                   {"mode", "listen"},
                                                                                   {"connected", true},
                                                                                   {"queue_id", "q-support"},
                                                                                   {"started_ms", now - 60000}}}}}},
                      {"agents", QJsonArray{agent("ext-204", "Radia Perlman", "224", "paused", true)}}};
  QJsonObject night{{"id", "q-night"},         {"name", "Night line"},  {"number", "8009"},
                    {"waiting", QJsonArray{}}, {"calls", QJsonArray{}}, {"agents", QJsonArray{}}};
  return QJsonObject{{"live", true}, {"queues", QJsonArray{sales, support, night}}};
}

QJsonArray defaultCalls() {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  auto participant = [](const char* id, const char* role, const char* number, const char* name) {
    QJsonObject p{{"participant_id", id}, {"role", role}, {"state", "connected"}, {"number", number}};
    if (name) p.insert(QStringLiteral("name"), QLatin1String(name));
    return p;
  };
  QJsonObject first{{"call_id", "lc-1"},
                    {"direction", "inbound"},
                    {"state", "answered"},
                    {"started_at", now.addSecs(-40).toString(Qt::ISODate)},
                    {"answered_at", now.addSecs(-30).toString(Qt::ISODate)},
                    {"emergency", false},
                    {"in_conference", false},
                    {"participants", QJsonArray{participant("p-1", "caller", "+44 20 7946 0123", "Ada Lovelace"),
                                                participant("p-2", "callee", "201", "  ")}}};
  QJsonObject sos{{"call_id", "lc/2"},
                  {"direction", "outbound"},
                  {"state", "answered"},
                  {"started_at", now.addSecs(-90).toString(Qt::ISODate)},
                  {"emergency", true},
                  {"in_conference", false},
                  {"participants", QJsonArray{participant("p-3", "caller", "205", "Front desk"),
                                              participant("p-4", "callee", "112", nullptr)}}};
  QJsonObject empty{{"call_id", "lc-3"},           {"direction", "internal"},
                    {"state", "ringing"},          {"started_at", now.addSecs(-125).toString(Qt::ISODate)},
                    {"emergency", false},          {"in_conference", false},
                    {"participants", QJsonArray{}}};
  return {first, sos, empty};
}

QJsonObject callback(const char* id, const char* queue, const char* number, const char* status, int attempts) {
  const QString at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
  return {{"id", id},
          {"queue_id", queue},
          {"number", number},
          {"status", status},
          {"attempts", attempts},
          {"max_attempts", 3},
          {"retry_after_secs", 300},
          {"requested_at", at},
          {"next_attempt_at", at},
          {"version", 1}};
}

QJsonObject defaultCallbacks() {
  return {{"q-support", QJsonArray{callback("cb-1", "q-support", "+44 20 7946 0555", "pending", 1),
                                   callback("cb/2", "q-support", "+44 20 7946 0556", "failed", 3),
                                   callback("cb-9", "q-support", "+44 20 7946 0559", "done", 1)}},
          {"q-billing", QJsonArray{}},
          {"q-old", QJsonArray{callback("cb-3", "q-old", "+44 20 7946 0557", "pending", 0)}}};
}

bool validMode(const QJsonValue& v) {
  const QString m = v.toString();
  return m == u"listen" || m == u"whisper" || m == u"barge";
}

class SupervisorModule {
 public:
  explicit SupervisorModule(DevServer& server) : s_(&server) {}

  void reset() { loaded_ = false; }
  void load() {
    if (loaded_) return;
    loaded_ = true;
    const QVariantMap& st = s_->state();
    panel_ = st.contains(QStringLiteral("supervisor.panel"))
                 ? QJsonObject::fromVariantMap(st.value(QStringLiteral("supervisor.panel")).toMap())
                 : defaultPanel();
    callbacks_ = st.contains(QStringLiteral("supervisor.callbacks"))
                     ? QJsonObject::fromVariantMap(st.value(QStringLiteral("supervisor.callbacks")).toMap())
                     : defaultCallbacks();
    calls_ = st.contains(QStringLiteral("supervisor.calls"))
                 ? QJsonArray::fromVariantList(st.value(QStringLiteral("supervisor.calls")).toList())
                 : defaultCalls();
  }

  // 500 while "supervisor.fail" counts down, 403 without the scope.
  std::optional<Reply> refused(const Request& r, const QString& scope) {
    QVariantMap& st = s_->state();
    const int left = st.value(QStringLiteral("supervisor.fail")).toInt();
    if (left > 0) {
      st.insert(QStringLiteral("supervisor.fail"), left - 1);
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Supervisor data unavailable"));
    }
    if (!holds(r.user, scope)) return forbidden();
    load();
    return std::nullopt;
  }

  bool holds(const QString& user, const QString& scope) const { return adminHolds(*s_, user, scope); }

  // Calls `change` on the queue call of that id (with its queue's id); false when there is none.
  template <class Change>
  bool withQueueCall(const QString& callId, Change change) {
    QJsonArray queues = panel_.value(QStringLiteral("queues")).toArray();
    for (auto q = queues.begin(); q != queues.end(); ++q) {
      QJsonObject queue = q->toObject();
      QJsonArray calls = queue.value(QStringLiteral("calls")).toArray();
      for (auto c = calls.begin(); c != calls.end(); ++c) {
        QJsonObject call = c->toObject();
        if (call.value(QStringLiteral("call_id")).toString() != callId) continue;
        change(call, queue.value(QStringLiteral("id")).toString());
        *c = call;
        queue.insert(QStringLiteral("calls"), calls);
        *q = queue;
        panel_.insert(QStringLiteral("queues"), queues);
        return true;
      }
    }
    return false;
  }

  Reply monitor(const Request& r, bool fresh) {
    if (auto no = refused(r, QStringLiteral("queues:monitor"))) return *no;
    const QJsonObject b = r.json();
    if (auto bad = wrongFields(b, {{"device_id", QJsonValue::String}, {"mode", QJsonValue::String, true}})) return *bad;
    if (!validMode(b.value(QStringLiteral("mode"))))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("mode"),
                                 QStringLiteral("Unknown mode"));
    std::optional<Reply> conflict;
    QJsonObject supervision;
    const bool found = withQueueCall(r.params.value(QStringLiteral("id")), [&](QJsonObject& call, const QString& q) {
      const QJsonObject now = call.value(QStringLiteral("supervision")).toObject();
      const bool mine = !now.isEmpty() && now.value(QStringLiteral("supervisor_user_id")).toString() == r.user;
      if (fresh && !now.isEmpty() && !mine) {
        conflict = Reply::problem(409, QStringLiteral("VELK-SUPERVISED"), QStringLiteral("Already supervised"));
        return;
      }
      if (!fresh && !mine) {
        conflict = Reply::problem(409, QStringLiteral("VELK-NOT-SUPERVISING"), QStringLiteral("Not your supervision"));
        return;
      }
      supervision = fresh ? QJsonObject{{"call_id", call.value(QStringLiteral("call_id"))},
                                        {"supervisor_user_id", r.user},
                                        {"supervisor_call_id", QStringLiteral("sup-%1").arg(++legs_)},
                                        {"queue_id", q},
                                        {"connected", false},
                                        {"level", 40},
                                        {"started_ms", QDateTime::currentMSecsSinceEpoch()}}
                          : now;
      if (!fresh) {
        supervision.insert(QStringLiteral("connected"), true);
        supervision.insert(QStringLiteral("level"), supervision.value(QStringLiteral("level")).toInt() + 10);
      }
      supervision.insert(QStringLiteral("mode"), b.value(QStringLiteral("mode")));
      call.insert(QStringLiteral("supervision"), supervision);
    });
    if (!found) return notFound("call");
    if (conflict) return *conflict;
    if (fresh) ringSupervisor(*s_, supervision);
    return Reply::json(supervision);
  }

  // Calls `change` on every queue entry of the agent; the ids of its queues (empty: no agent).
  template <class Change>
  QJsonArray withAgent(const QString& ext, Change change) {
    QJsonArray ids;
    QJsonArray queues = panel_.value(QStringLiteral("queues")).toArray();
    for (auto q = queues.begin(); q != queues.end(); ++q) {
      QJsonObject queue = q->toObject();
      QJsonArray agents = queue.value(QStringLiteral("agents")).toArray();
      for (auto a = agents.begin(); a != agents.end(); ++a) {
        QJsonObject o = a->toObject();
        if (o.value(QStringLiteral("extension_id")).toString() != ext) continue;
        change(o);
        *a = o;
        ids.append(queue.value(QStringLiteral("id")));
      }
      queue.insert(QStringLiteral("agents"), agents);
      *q = queue;
    }
    panel_.insert(QStringLiteral("queues"), queues);
    return ids;
  }

  QJsonObject summary() const {
    const QVariant fixed = s_->state().value(QStringLiteral("supervisor.summary"));
    if (fixed.isValid()) return QJsonObject::fromVariantMap(fixed.toMap());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 longest = 0;
    int waiting = 0, in = 0, agents = 0;
    for (const QJsonValue& q : panel_.value(QStringLiteral("queues")).toArray()) {
      for (const QJsonValue& w : q.toObject().value(QStringLiteral("waiting")).toArray()) {
        ++waiting;
        longest = std::max<qint64>(longest,
                                   (now - qint64(w.toObject().value(QStringLiteral("joined_ms")).toDouble())) / 1000);
      }
      for (const QJsonValue& a : q.toObject().value(QStringLiteral("agents")).toArray()) {
        ++agents;
        if (a.toObject().value(QStringLiteral("logged_in")).toBool()) ++in;
      }
    }
    return {{"generated_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
            {"live_calls", int(calls_.size())},
            {"queues", QJsonObject{{"waiting", waiting},
                                   {"longest_wait_secs", longest},
                                   {"agents_logged_in", in},
                                   {"agents_total", agents}}}};
  }

  // An answered call of the list by id, or none.
  QJsonArray::iterator liveCall(const QString& id) {
    for (auto c = calls_.begin(); c != calls_.end(); ++c)
      if (c->toObject().value(QStringLiteral("call_id")).toString() == id) return c;
    return calls_.end();
  }

  // 500 / 403 as refused(), for the callback routes' two scopes.
  std::optional<Reply> callbacksRefused(const Request& r) {
    if (auto no = refused(r, QStringLiteral("callbacks:approve"))) {
      if (no->status != 403 || !holds(r.user, QStringLiteral("queues:write"))) return no;
    }
    load();
    return std::nullopt;
  }

  Reply callbackCommand(const Request& r, bool retry) {
    if (auto no = callbacksRefused(r)) return *no;
    const QString queue = r.params.value(QStringLiteral("id"));
    QJsonArray list = callbacks_.value(queue).toArray();
    for (auto c = list.begin(); c != list.end(); ++c) {
      QJsonObject o = c->toObject();
      if (o.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("cb"))) continue;
      const QString status = o.value(QStringLiteral("status")).toString();
      if (retry ? status != u"failed" : status != u"pending")
        return Reply::problem(409, QStringLiteral("VELK-CALLBACK-STATE"), QStringLiteral("Not in that state"));
      o.insert(QStringLiteral("status"), retry ? QStringLiteral("pending") : QStringLiteral("cancelled"));
      if (retry) o.insert(QStringLiteral("max_attempts"), o.value(QStringLiteral("max_attempts")).toInt() + 1);
      o.insert(QStringLiteral("version"), o.value(QStringLiteral("version")).toInt() + 1);
      *c = o;
      callbacks_.insert(queue, list);
      return Reply::json(o);
    }
    return notFound("callback");
  }

  DevServer* s_;
  bool loaded_ = false;
  QJsonObject callbacks_;
  QJsonObject panel_;
  QJsonArray calls_;
  int legs_ = 0;
};

const ModuleRegistry::Add kSupervisor([](DevServer& server) {
  auto m = std::make_shared<SupervisorModule>(server);
  server.addResetHook([m] { m->reset(); });
  const QString monitor = QStringLiteral("/api/v1/supervisor/calls/:id/monitor");
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/supervisor/panel"), [m](const Request& r) {
    if (auto no = m->refused(r, QStringLiteral("queues:monitor"))) return *no;
    return Reply::json(m->panel_);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/supervisor-summary"), [m](const Request& r) {
    if (auto no = m->refused(r, QStringLiteral("queues:monitor"))) {
      if (no->status != 403 || !m->holds(r.user, QStringLiteral("queues:read"))) return *no;
      m->load();
    }
    return Reply::json(m->summary());
  });
  server.addHandler(QStringLiteral("POST"), monitor, [m](const Request& r) { return m->monitor(r, true); });
  server.addHandler(QStringLiteral("PUT"), monitor, [m](const Request& r) { return m->monitor(r, false); });

  server.addHandler(
      QStringLiteral("PUT"), QStringLiteral("/api/v1/supervisor/agents/:id/login"), [m](const Request& r) {
        if (auto no = m->refused(r, QStringLiteral("queues:monitor"))) return *no;
        const QJsonObject b = r.json();
        if (auto bad = wrongFields(b, {{"logged_in", QJsonValue::Bool, true}})) return *bad;
        const bool in = b.value(QStringLiteral("logged_in")).toBool();
        const QString ext = r.params.value(QStringLiteral("id"));
        const QJsonArray ids = m->withAgent(ext, [in](QJsonObject& a) {
          a.insert(QStringLiteral("logged_in"), in);
          a.insert(QStringLiteral("state"), in ? QStringLiteral("available") : QStringLiteral("logged_out"));
        });
        if (ids.isEmpty()) return notFound("agent");
        return Reply::json(QJsonObject{{"extension_id", ext}, {"logged_in", in}, {"queue_ids", ids}});
      });
  server.addHandler(
      QStringLiteral("PUT"), QStringLiteral("/api/v1/supervisor/agents/:id/status"), [m](const Request& r) {
        if (auto no = m->refused(r, QStringLiteral("queues:monitor"))) return *no;
        const QJsonObject b = r.json();
        if (auto bad = wrongFields(b, {{"kind", QJsonValue::String, true}})) return *bad;
        const QString kind = b.value(QStringLiteral("kind")).toString();
        if (kind != u"away" && kind != u"available")
          return Reply::problem(422, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("Unknown kind"));
        const QString ext = r.params.value(QStringLiteral("id"));
        const QJsonArray ids = m->withAgent(ext, [&kind](QJsonObject& a) {
          a.insert(QStringLiteral("state"), kind == u"away" ? QStringLiteral("paused") : QStringLiteral("available"));
        });
        if (ids.isEmpty()) return notFound("agent");
        return Reply::json(QJsonObject{{"extension_id", ext}, {"kind", kind}, {"queue_ids", ids}});
      });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/call-control/calls"), [m](const Request& r) {
    if (auto no = m->refused(r, QStringLiteral("calls:control"))) return *no;
    return Reply::json(QJsonObject{{"items", m->calls_}});
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/call-control/calls/:id/drop"), [m](const Request& r) {
        if (auto no = m->refused(r, QStringLiteral("calls:control"))) return *no;
        const auto it = m->liveCall(r.params.value(QStringLiteral("id")));
        if (it == m->calls_.end()) return notFound("call");
        if (it->toObject().value(QStringLiteral("emergency")).toBool())
          return Reply::problem(409, QStringLiteral("VELK-EMERGENCY-CALL"), QStringLiteral("Emergency calls stay"));
        m->calls_.erase(it);
        return Reply::json(QJsonObject{{"status", "dropped"}});
      });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/call-control/calls/:id/transfer"), [m](const Request& r) {
        if (auto no = m->refused(r, QStringLiteral("calls:control"))) return *no;
        const QJsonObject b = r.json();
        if (auto bad = wrongFields(b, {{"destination", QJsonValue::String, true},
                                       {"participant_id", QJsonValue::String, true},
                                       {"voicemail_extension", QJsonValue::String}}))
          return *bad;
        const QString to = b.value(QStringLiteral("destination")).toString().trimmed();
        if (to.isEmpty())
          return Reply::fieldProblem(422, QStringLiteral("VELK-INVALID-ARGUMENT"), QStringLiteral("destination"),
                                     QStringLiteral("No destination"));
        const auto it = m->liveCall(r.params.value(QStringLiteral("id")));
        if (it == m->calls_.end()) return notFound("call");
        QJsonObject call = it->toObject();
        if (call.value(QStringLiteral("emergency")).toBool())
          return Reply::problem(409, QStringLiteral("VELK-EMERGENCY-CALL"), QStringLiteral("Emergency calls stay"));
        QJsonArray parts = call.value(QStringLiteral("participants")).toArray();
        bool found = false;
        for (auto p = parts.begin(); p != parts.end(); ++p) {
          QJsonObject o = p->toObject();
          if (o.value(QStringLiteral("participant_id")) != b.value(QStringLiteral("participant_id"))) continue;
          o.insert(QStringLiteral("number"), to);
          o.remove(QStringLiteral("name"));
          *p = o;
          found = true;
        }
        if (!found) return notFound("participant");
        call.insert(QStringLiteral("participants"), parts);
        *it = call;
        return Reply::json(QJsonObject{{"status", "transferred"}});
      });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/queues/:id/callbacks"), [m](const Request& r) {
    if (auto no = m->callbacksRefused(r)) return *no;
    const QString queue = r.params.value(QStringLiteral("id"));
    if (!m->callbacks_.contains(queue)) return notFound("queue");
    bool ok = true;
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
    if (!ok || limit < 1 || limit > 200)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit"));
    // Every "filter=status:in:a,b" narrows the states; another filter is refused.
    std::optional<QStringList> states;
    for (const QString& part : r.query.split(u'&', Qt::SkipEmptyParts)) {
      if (!part.startsWith(QLatin1String("filter="))) continue;
      const QString f = QUrl::fromPercentEncoding(part.mid(7).toUtf8());
      if (!f.startsWith(QLatin1String("status:in:")))
        return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad filter"));
      states = f.mid(10).split(u',');
    }
    QJsonArray page;
    for (const QJsonValue& v : m->callbacks_.value(queue).toArray()) {
      if (page.size() >= limit) break;
      if (!states || states->contains(v.toObject().value(QStringLiteral("status")).toString())) page.append(v);
    }
    return Reply::json(QJsonObject{{"items", page}, {"next_cursor", QJsonValue()}});
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/queues/:id/callbacks/:cb/cancel"),
                    [m](const Request& r) { return m->callbackCommand(r, false); });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/queues/:id/callbacks/:cb/retry"),
                    [m](const Request& r) { return m->callbackCommand(r, true); });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/supervisor/end"), [m](const Request& r) {
    m->load();
    m->withQueueCall(r.json().value(QStringLiteral("call_id")).toString(),
                     [](QJsonObject& call, const QString&) { call.remove(QStringLiteral("supervision")); });
    return Reply::json(QJsonObject{});
  });
});

}  // namespace
}  // namespace tarn::devserver
