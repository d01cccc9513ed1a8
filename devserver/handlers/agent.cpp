// The signed-in user's agent state and the preview campaign's lead on the stand-in server, kept
// per user.
//
//   GET /api/v1/me/agent                       {live, queues: [...], status_logged_out}
//   PUT /api/v1/me/agent/login                 {logged_in}: every queue; -> the state
//   PUT /api/v1/me/agent/queues/:id/login      {logged_in}: one queue (404 unknown); -> the state
//        Each log-in change publishes "queue.agent_state_changed" {user_id, queue_id, state} to
//        the user. A queue is available while logged in, not paused and not out by status.
//   GET  /api/v1/me/campaign-preview           {card: the held lead or null}
//   POST /api/v1/me/campaign-preview/next      holds the next lead (none left: card null)
//   POST /api/v1/me/campaign-preview/:id/dial  the held lead in "preview" -> {call_id}, its state
//                                              becomes "preview_call"; another lead 409
//   POST /api/v1/me/campaign-preview/:id/skip  {cancel}: the lead goes (back to the end of the
//                                              leads unless cancel); another lead 409
//   POST /api/v1/me/campaign-preview/:id/disposition {code, note, outcome} (all three keys;
//        outcome one of six) -> {status: "saved"}; 422 otherwise
//   The preview routes need the grant "self:call" (the account's or its "me.profile.<user>"
//   state's permissions): 403 without it.
//
// State (GET/POST /_control/state):
//   "agent.status":         an AgentStatus every user starts from, in place of the default
//   "agent.fail":           n: the next n agent requests answer 500
//   "agent.leads":          the preview leads every user starts from, in place of the default
//   "agent.preview.set":    [{contact_id, code, note, outcome}] the outcomes written (read-only)
// Control:
//   POST /_control/agent/pause {user_id, queue_id?, reason}: pauses the queue (every queue
//        without queue_id) and publishes "queue.agent_state_changed" {state: "paused", reason}
//   POST /_control/agent/event {to, event}: publishes `event` as that event to the user `to`
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// Keeps one agent record per user in memory and answers the agent and preview routes from it. The
// record is made at the user's first request from the server's state or the defaults, and lives
// until a reset clears them all. Requests pass the scripted failure first, then the grant on
// preview routes, then the body checks, and only then touch the record. Queue changes are stored,
// have their availability worked out again, and are then published to the user. A lead moves from
// the waiting list to the held place, and leaves it by a skip or an outcome.
QJsonObject waiting(const char* id, const char* caller, qint64 joinedMs) {
  return QJsonObject{{QStringLiteral("call_id"), QString::fromUtf8(id)},
                     {QStringLiteral("caller"), QString::fromUtf8(caller)},
                     {QStringLiteral("joined_ms"), joinedMs}};
}

QJsonObject defaultStatus() {
  // Joining times are set back from now, so the first caller has waited 42 seconds and the second
  // 9 when the record is made. They stay fixed after that, and the waits grow with the clock.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  QJsonObject sales{{QStringLiteral("queue_id"), QStringLiteral("q-sales")},
                    {QStringLiteral("name"), QStringLiteral("Sales")},
                    {QStringLiteral("number"), QStringLiteral("8001")},
                    {QStringLiteral("logged_in"), true},
                    {QStringLiteral("available"), true},
                    {QStringLiteral("agents"), 4},
                    {QStringLiteral("agents_available"), 2},
                    {QStringLiteral("answered_today"), 12},
                    {QStringLiteral("missed_today"), 1},
                    {QStringLiteral("waiting"), QJsonArray{waiting("qc-1", "+44 20 7946 0018", now - 42000),
                                                           waiting("qc-2", "Grace Hopper", now - 9000)}}};
  // Unlike the sales queue this one has no "missed_today" and nobody waiting, so a client meets a
  // queue with a key left out.
  QJsonObject support{{QStringLiteral("queue_id"), QStringLiteral("q-support")},
                      {QStringLiteral("name"), QStringLiteral("Support")},
                      {QStringLiteral("number"), QStringLiteral("8002")},
                      {QStringLiteral("logged_in"), false},
                      {QStringLiteral("available"), false},
                      {QStringLiteral("agents"), 3},
                      {QStringLiteral("agents_available"), 1},
                      {QStringLiteral("answered_today"), 5},
                      {QStringLiteral("waiting"), QJsonArray{}}};
  return QJsonObject{{QStringLiteral("live"), true},
                     {QStringLiteral("queues"), QJsonArray{sales, support}},
                     {QStringLiteral("status_logged_out"), false}};
}

QJsonArray defaultLeads() {
  // Ten minutes from the moment the record is made, not from when the lead is handed out. It is
  // only sent as data: no code here compares it with the clock.
  const QString held = QDateTime::currentDateTimeUtc().addSecs(600).toString(Qt::ISODate);
  // The contact id holds a slash, so a client must percent-encode it within the path. The data
  // mixes text, an empty text, null, a number and a nested object, to cover the kinds of value a
  // card may have to show.
  QJsonObject first{{QStringLiteral("campaign_id"), QStringLiteral("cmp-1")},
                    {QStringLiteral("campaign_name"), QStringLiteral("Winter renewals")},
                    {QStringLiteral("contact_id"), QStringLiteral("lead/1")},
                    {QStringLiteral("name"), QStringLiteral("Ada Lovelace")},
                    {QStringLiteral("number"), QStringLiteral("+442079460123")},
                    {QStringLiteral("external_ref"), QStringLiteral("CRM-77")},
                    {QStringLiteral("data"),
                     QJsonObject{{QStringLiteral("company"), QStringLiteral("Analytical Engines")},
                                 {QStringLiteral("plan"), QStringLiteral("Gold")},
                                 {QStringLiteral("empty"), QString()},
                                 {QStringLiteral("owner"), QJsonValue()},
                                 {QStringLiteral("seats"), 12},
                                 {QStringLiteral("history"), QJsonObject{{QStringLiteral("renewed"), 2021}}}}},
                    {QStringLiteral("attempts"), 1},
                    {QStringLiteral("held_until"), held},
                    {QStringLiteral("state"), QStringLiteral("preview")}};
  // Has only the plainer keys: no "name", "external_ref" or "data".
  QJsonObject second{{QStringLiteral("campaign_id"), QStringLiteral("cmp-1")},
                     {QStringLiteral("campaign_name"), QStringLiteral("Winter renewals")},
                     {QStringLiteral("contact_id"), QStringLiteral("lead-2")},
                     {QStringLiteral("number"), QStringLiteral("+442079460124")},
                     {QStringLiteral("attempts"), 0},
                     {QStringLiteral("held_until"), held},
                     {QStringLiteral("state"), QStringLiteral("preview")}};
  return QJsonArray{first, second};
}

// A lead is either in leads or in held, never in both; after a cancelled skip or a saved outcome
// it is in neither.
struct Agent {
  QJsonObject status;
  QJsonArray leads;  // not yet held
  QJsonValue held;   // the lead held for the agent, or null
  // Numbers the call ids. It counts per user, so the first dial of two different users gives
  // "pc-1" to both.
  int calls = 0;
};

class AgentModule {
 public:
  explicit AgentModule(DevServer& server) : s_(&server) {}

  // State is read only when the user has no record yet, so a later change to "agent.status" or
  // "agent.leads" shows only after a reset. Use the returned reference within one request and
  // don't hold it over a call for another user: an insert into the hash may move its entries.
  Agent& of(const QString& user) {
    auto it = agents_.find(user);
    if (it != agents_.end()) return *it;
    const QVariantMap& st = s_->state();
    Agent a;
    a.status = st.contains(QStringLiteral("agent.status"))
                   ? QJsonObject::fromVariantMap(st.value(QStringLiteral("agent.status")).toMap())
                   : defaultStatus();
    // Tests for the key and not for content, so a stored empty list means a user with no leads,
    // not the default ones.
    a.leads = st.contains(QStringLiteral("agent.leads"))
                  ? QJsonArray::fromVariantList(st.value(QStringLiteral("agent.leads")).toList())
                  : defaultLeads();
    // A default QJsonValue is null, which is what the "card" key sends when no lead is held.
    a.held = QJsonValue();
    return *agents_.insert(user, a);
  }
  void reset() { agents_.clear(); }

  // Each call uses up one scripted failure, so call it once per request. With "agent.fail" at 2,
  // two calls return true and leave 1 and then 0; the third returns false and writes nothing.
  bool failing() {
    QVariantMap& st = s_->state();
    const int left = st.value(QStringLiteral("agent.fail")).toInt();
    if (left <= 0) return false;
    st.insert(QStringLiteral("agent.fail"), left - 1);
    return true;
  }

  bool maySelfCall(const QString& user) const { return adminHolds(*s_, user, u"self:call"); }

  // A queue's availability after a change: logged in, not paused, not out by status.
  static void settle(QJsonObject& status) {
    const bool out = status.value(QStringLiteral("status_logged_out")).toBool();
    QJsonArray queues = status.value(QStringLiteral("queues")).toArray();
    // toObject returns a copy, so each changed queue is written back to the array, and the array
    // back into the status; without both steps the change would be lost.
    for (auto q = queues.begin(); q != queues.end(); ++q) {
      QJsonObject o = q->toObject();
      // A pause is known by the presence of "paused_reason", not by its text, so an empty reason
      // still makes the queue unavailable.
      o.insert(QStringLiteral("available"),
               o.value(QStringLiteral("logged_in")).toBool() && !out && !o.contains(QStringLiteral("paused_reason")));
      *q = o;
    }
    status.insert(QStringLiteral("queues"), queues);
  }

  // An empty queueId stands for every queue. The work is done on a copy of the queues and stored
  // only once a match is certain, so a refused request leaves the agent's queues as they were.
  Reply setLogin(const Request& r, const QString& queueId) {
    if (failing())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Agent state unavailable"));
    const QJsonObject b = r.json();
    if (auto bad = wrongFields(b, {{"logged_in", QJsonValue::Bool, true}})) return *bad;
    const bool in = b.value(QStringLiteral("logged_in")).toBool();
    Agent& a = of(r.user);
    QJsonArray queues = a.status.value(QStringLiteral("queues")).toArray();
    // Starts true when every queue is meant, so a user with an empty queue list gets the state
    // back and not a 404.
    bool found = queueId.isEmpty();
    QStringList changed;
    for (auto q = queues.begin(); q != queues.end(); ++q) {
      QJsonObject o = q->toObject();
      const QString id = o.value(QStringLiteral("queue_id")).toString();
      if (!queueId.isEmpty() && id != queueId) continue;
      found = true;
      o.insert(QStringLiteral("logged_in"), in);
      // Logging out also ends a pause, so the next login makes the queue available again. Logging
      // in doesn't: a queue paused while logged in stays unavailable after another login.
      if (!in) o.remove(QStringLiteral("paused_reason"));
      *q = o;
      // Collects each matched queue, even one that already had the wanted value, so repeating a
      // login publishes its event again.
      changed.append(id);
    }
    if (!found) return Reply::problem(404, QStringLiteral("VELK-QUEUE-NOT-FOUND"), QStringLiteral("No such queue"));
    a.status.insert(QStringLiteral("queues"), queues);
    // Has to follow the insert above, as it reads the queues from the status. Events go out after
    // it, when the stored state already agrees with them. Logging out of every default queue
    // publishes two, for q-sales and then q-support.
    settle(a.status);
    for (const QString& id : changed)
      s_->publishEvent(
          QStringLiteral("queue.agent_state_changed"),
          QJsonObject{{QStringLiteral("user_id"), r.user},
                      {QStringLiteral("queue_id"), id},
                      {QStringLiteral("state"), in ? QStringLiteral("logged_in") : QStringLiteral("logged_out")}},
          {r.user});
    return Reply::json(a.status);
  }

  // The gate that every preview route calls first. A scripted failure comes before the grant
  // check, so a request that would get 403 uses up a failure as well.
  std::optional<Reply> previewRefused(const Request& r) {
    if (failing()) return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Preview unavailable"));
    if (!maySelfCall(r.user))
      return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed"));
    return std::nullopt;
  }

  // The held lead when its contact id is the path's, else a 409.
  std::optional<Reply> notHeld(Agent& a, const Request& r) {
    const QString id = r.params.value(QStringLiteral("id"));
    // With nothing held the first test already refuses, so a second skip or outcome for the same
    // lead gets 409. The comparison is with the plain id, such as "lead/1".
    if (!a.held.isObject() || a.held.toObject().value(QStringLiteral("contact_id")).toString() != id)
      return Reply::problem(409, QStringLiteral("VELK-PREVIEW-NOT-HELD"),
                            QStringLiteral("That lead is not held for you"));
    return std::nullopt;
  }

  // Not owned: the server has to outlive the module.
  DevServer* s_;
  QHash<QString, Agent> agents_;
};

const ModuleRegistry::Add kAgent([](DevServer& server) {
  // Each handler and the reset hook hold a share of the module, which keeps it alive as long as
  // any of them exists.
  auto m = std::make_shared<AgentModule>(server);
  server.addResetHook([m] { m->reset(); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/agent"), [m](const Request& r) {
    if (m->failing())
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Agent state unavailable"));
    // The status goes out as stored. Availability is worked out only on a login change or a pause,
    // so a scripted status shows its own "available" values until then.
    return Reply::json(m->of(r.user).status);
  });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/agent/login"),
                    [m](const Request& r) { return m->setLogin(r, QString()); });
  server.addHandler(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/agent/queues/:id/login"),
                    [m](const Request& r) { return m->setLogin(r, r.params.value(QStringLiteral("id"))); });

  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/campaign-preview"), [m](const Request& r) {
    if (auto refused = m->previewRefused(r)) return *refused;
    return Reply::json(QJsonObject{{QStringLiteral("card"), m->of(r.user).held}});
  });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/campaign-preview/next"), [m](const Request& r) {
    if (auto refused = m->previewRefused(r)) return *refused;
    Agent& a = m->of(r.user);
    // Takes a lead only when none is held, so asking again returns the same card and skips nobody.
    // takeAt also removes it from the list, which keeps it from being handed out twice.
    if (!a.held.isObject() && !a.leads.isEmpty()) a.held = a.leads.takeAt(0);
    return Reply::json(QJsonObject{{QStringLiteral("card"), a.held}});
  });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/me/campaign-preview/:id/dial"), [m](const Request& r) {
        if (auto refused = m->previewRefused(r)) return *refused;
        Agent& a = m->of(r.user);
        if (auto no = m->notHeld(a, r)) return *no;
        QJsonObject lead = a.held.toObject();
        // A dial moves the lead out of "preview", so a second dial of it is refused until a skip
        // has put it back and it is handed out again.
        if (lead.value(QStringLiteral("state")).toString() != u"preview")
          return Reply::problem(409, QStringLiteral("VELK-PREVIEW-DIALLED"), QStringLiteral("Already dialled"));
        lead.insert(QStringLiteral("state"), QStringLiteral("preview_call"));
        lead.insert(QStringLiteral("attempts"), lead.value(QStringLiteral("attempts")).toInt() + 1);
        // The lead is a copy, so it must be stored again to keep the new state and count. For the
        // first default lead, attempts go from 1 to 2.
        a.held = lead;
        return Reply::json(QJsonObject{{QStringLiteral("call_id"), QStringLiteral("pc-%1").arg(++a.calls)}});
      });
  server.addHandler(QStringLiteral("POST"), QStringLiteral("/api/v1/me/campaign-preview/:id/skip"),
                    [m](const Request& r) {
                      if (auto refused = m->previewRefused(r)) return *refused;
                      const QJsonObject b = r.json();
                      if (auto bad = wrongFields(b, {{"cancel", QJsonValue::Bool, true}})) return *bad;
                      Agent& a = m->of(r.user);
                      if (auto no = m->notHeld(a, r)) return *no;
                      if (!b.value(QStringLiteral("cancel")).toBool()) {
                        QJsonObject lead = a.held.toObject();
                        // The lead may have been dialled; without this it would come round again
                        // as "preview_call" and every dial would get 409. Its attempts are kept.
                        // Skipping lead/1 by default leaves lead-2 and then lead/1 in the list.
                        lead.insert(QStringLiteral("state"), QStringLiteral("preview"));
                        a.leads.append(lead);
                      }
                      a.held = QJsonValue();
                      return Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("skipped")}});
                    });
  server.addHandler(
      QStringLiteral("POST"), QStringLiteral("/api/v1/me/campaign-preview/:id/disposition"), [m](const Request& r) {
        if (auto refused = m->previewRefused(r)) return *refused;
        const QJsonObject b = r.json();
        if (auto bad = wrongFields(
                b, {{"code", QJsonValue::String}, {"note", QJsonValue::String}, {"outcome", QJsonValue::String, true}}))
          return *bad;
        static const QStringList outcomes = {QStringLiteral("human"),  QStringLiteral("no_answer"),
                                             QStringLiteral("busy"),   QStringLiteral("machine"),
                                             QStringLiteral("failed"), QStringLiteral("opted_out")};
        // Code and note need only be present and may be empty, while the outcome must be one of
        // the list. This runs before the held check, so a bad outcome for a lead that isn't held
        // gives 422 and not 409.
        if (!b.contains(QStringLiteral("code")) || !b.contains(QStringLiteral("note")) ||
            !outcomes.contains(b.value(QStringLiteral("outcome")).toString()))
          return Reply::problem(422, QStringLiteral("VELK-PREVIEW-OUTCOME-INVALID"), QStringLiteral("Invalid outcome"));
        // The lead's state isn't looked at, so an outcome is accepted for a held lead that was
        // never dialled.
        Agent& a = m->of(r.user);
        if (auto no = m->notHeld(a, r)) return *no;
        QVariantList written = m->s_->state().value(QStringLiteral("agent.preview.set")).toList();
        QVariantMap entry = b.toVariantMap();
        // The id comes from the path, which has just been matched with the held lead, and replaces
        // any value the body gave under that key.
        entry.insert(QStringLiteral("contact_id"), r.params.value(QStringLiteral("id")));
        written.append(entry);
        // toList gave a copy, so the longer list is put back in the state. The entries stay in the
        // order written, across all users.
        m->s_->state().insert(QStringLiteral("agent.preview.set"), written);
        a.held = QJsonValue();
        return Reply::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("saved")}});
      });

  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/agent/pause"), [m](const Request& r) {
    const QJsonObject b = r.json();
    const QString user = b.value(QStringLiteral("user_id")).toString();
    // Kept as a JSON value to tell a missing id from a given one: anything that isn't a string
    // pauses every queue.
    const QJsonValue queueId = b.value(QStringLiteral("queue_id"));
    const QString reason = b.value(QStringLiteral("reason")).toString();
    // Makes the record if this user has sent no request yet, so a pause can be set up ahead of the
    // first read.
    Agent& a = m->of(user);
    QJsonArray queues = a.status.value(QStringLiteral("queues")).toArray();
    for (auto q = queues.begin(); q != queues.end(); ++q) {
      QJsonObject o = q->toObject();
      if (queueId.isString() && o.value(QStringLiteral("queue_id")) != queueId) continue;
      // Set whether or not the queue is logged in. A logged-out queue that is paused stays
      // unavailable after a login, since the reason is still there.
      o.insert(QStringLiteral("paused_reason"), reason);
      *q = o;
    }
    a.status.insert(QStringLiteral("queues"), queues);
    AgentModule::settle(a.status);
    QJsonObject event{{QStringLiteral("user_id"), user},
                      {QStringLiteral("state"), QStringLiteral("paused")},
                      {QStringLiteral("reason"), reason}};
    // One event covers the whole pause, and it has no "queue_id" when every queue was meant; a
    // login change publishes one event per queue instead.
    if (queueId.isString()) event.insert(QStringLiteral("queue_id"), queueId);
    m->s_->publishEvent(QStringLiteral("queue.agent_state_changed"), event, {user});
    return Reply::json(a.status);
  });
  server.addControlHandler(QStringLiteral("POST"), QStringLiteral("/_control/agent/event"), [m](const Request& r) {
    const QJsonObject b = r.json();
    // Only publishes: the user's record isn't changed, so the event may say something that the
    // next state read doesn't.
    m->s_->publishEvent(QStringLiteral("queue.agent_state_changed"), b.value(QStringLiteral("event")).toObject(),
                        {b.value(QStringLiteral("to")).toString()});
    return Reply::json(QJsonObject{});
  });
});

}  // namespace
}  // namespace tarn::devserver
