// The user's own status, presence privacy and executive links on the stand-in server.
//
//   GET    /api/v1/me/status              the status state
//   PATCH  /api/v1/me/status              {"status_id"} | {"temporary": {status_id, duration_secs} | null}
//                                         | {"mobile_number": text | null}
//   PUT    /api/v1/me/presence            the presence mirror; logged only
//   POST   /api/v1/me/statuses            a new custom status {name, emoji, presence, clear_after, rules}
//   PUT    /api/v1/me/statuses/:id        If-Match "v<version>" (428 without, 412 another); bumps the version
//   DELETE /api/v1/me/statuses/:id        If-Match as above; the status in force answers 409
//   GET/PUT /api/v1/me/presence-privacy   {"activity_scope", "status_scope"}; PUT needs If-Match "*"
//   GET    /api/v1/me/executive           {assistants, private_callers, screening}
//   PATCH  /api/v1/me/executive           If-Match (428 without) {"private_callers"?, "screening"?},
//                                         a null key unchanged, a wrong kind 400
//   GET    /api/v1/me/executives          cursor pages (limit 1..200, 50 by default) of the executives
//                                         the user assists
//   PATCH  /api/v1/me/executives/:id/status  {"kind": "dnd" | "available"}
// Each user has their own; a status change publishes config.changed for "user_status_state" to
// that user.
//
// State (/_control/state): "status.fail_patches": n: the next n PATCHes of /me/status answer 500;
// "status.no_statuses": true: the state lists no status; "status.generated_executives": n: n more
// executives ("g-gen-<i>", "Executive <i>") after the two of the fixture; "status.unlinked_users":
// user ids who neither have assistants nor assist anyone (both lists empty).
#include "devserver/dev_server.h"
#include "devserver/handlers/offset_paging.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

// The kinds of a status definition's fields that a write may carry.
const std::initializer_list<Field> kStatusFields = {{"accept_multiple_calls", QJsonValue::Bool},
                                                    {"also_ring_mobile", QJsonValue::Bool},
                                                    {"clear_after", QJsonValue::String},
                                                    {"emoji", QJsonValue::String},
                                                    {"mobile_confirm", QJsonValue::Bool},
                                                    {"mobile_ring_delay_secs", QJsonValue::Double},
                                                    {"name", QJsonValue::String},
                                                    {"presence", QJsonValue::String},
                                                    {"ring_timeout_secs", QJsonValue::Double},
                                                    {"rules", QJsonValue::Array},
                                                    {"voicemail_greeting", QJsonValue::String}};

// Gives each status the same full set of keys, so handlers can read and overwrite fields without
// checking for them. The presence argument goes to "effective_presence", while "presence" itself
// starts as null. "version" starts at 1, which tagOf() turns into the first If-Match value, and
// "current" is only a placeholder that state() fills in.
QJsonObject definition(const QString& id, const QString& kind, const QString& name, const QString& presence,
                       const QJsonValue& emoji = QJsonValue::Null, const QJsonValue& clearAfter = QJsonValue::Null) {
  return QJsonObject{
      {"accept_multiple_calls", true},
      {"also_ring_mobile", false},
      {"clear_after", clearAfter},
      {"current", false},
      {"effective_presence", presence},
      {"effective_voicemail_greeting", "unavailable"},
      {"emoji", emoji},
      {"id", id},
      {"kind", kind},
      {"mobile_confirm", false},
      {"mobile_ring_delay_secs", 0},
      {"name", name},
      {"presence", QJsonValue::Null},
      {"ring_timeout_secs", 25},
      {"rules", QJsonArray{QJsonObject{{"caller", "internal"},
                                       {"target", QJsonObject{{"kind", "voicemail"}, {"number", QJsonValue::Null}}},
                                       {"when", "no_answer"}}}},
      {"version", 1},
      {"voicemail_greeting", QJsonValue::Null}};
}

// One user's data. The member initialisers cover everything but the status list, so a new store
// needs reset() before "current" names a status that exists.
struct StatusStore {
  QJsonArray statuses;
  // The status the user chose. It stays as it is while a temporary status applies, so ending the
  // temporary one needs no record of what came before.
  QString current = QStringLiteral("st-available");
  // Holds "status_id" and "until" when set. Emptiness is the test for "no temporary status"
  // throughout, so never store a partly filled object here.
  QJsonObject temporary;                                     // empty: none
  QJsonValue mobileNumber = QStringLiteral("+41790000001");  // null: none on file
  // Counts up only, so the id of a deleted custom status is not given out again until the store is
  // reset.
  int nextId = 1;
  // Activity must never be visible to more people than the status; the PUT handler keeps that
  // rule, and these defaults meet it.
  QJsonObject privacy{{"activity_scope", "company"}, {"status_scope", "company"}};
  QJsonObject executive{
      {"assistants",
       QJsonArray{QJsonObject{
           {"can_control_status", true}, {"extension", "10044"}, {"name", "Alex Assistant"}, {"user_id", "g-00044"}}}},
      {"private_callers", QJsonArray()},
      {"screening", "off"}};
  // One executive may be controlled by the user and the other may not, so the status PATCH can be
  // tried for both success and 403.
  QJsonArray executives{
      QJsonObject{{"can_control_status", true},
                  {"extension", "10007"},
                  {"name", "Erin Executive"},
                  {"screening", "external"},
                  {"status", QJsonObject{{"kind", "available"}, {"name", "Available"}, {"status_id", "e-available"}}},
                  {"user_id", "g-00007"}},
      QJsonObject{{"can_control_status", false},
                  {"extension", "10008"},
                  {"name", "Finn Founder"},
                  {"screening", "all"},
                  {"status", QJsonObject{{"kind", "away"}, {"name", "Away"}, {"status_id", "f-away"}}},
                  {"user_id", "g-00008"}}};

  // The assignment puts each member back to its initialiser and so empties the list; the statuses
  // must be filled after it, not before.
  void reset() {
    *this = StatusStore();
    statuses =
        QJsonArray{definition("st-available", "available", "Available", "available"),
                   definition("st-away", "away", "Away", "away"), definition("st-dnd", "dnd", "Do not disturb", "busy"),
                   definition("st-lunch", "lunch", "Lunch", "away"),
                   definition("st-focus", "custom", "Focus time", "busy", QStringLiteral("\U0001F3A7"), "1h")};
  }
  // Linear search by id, -1 when absent. The index holds only until a status is removed from the
  // list.
  int indexOf(const QString& id) const {
    for (int i = 0; i < statuses.size(); ++i)
      if (statuses[i].toObject().value("id").toString() == id) return i;
    return -1;
  }
  // Builds the client's view without changing the store. Two notions are kept apart: "current"
  // marks the chosen status, "in_force" the one that applies now. With st-available chosen and a
  // temporary st-lunch, st-available carries current = true, while in_force gives st-lunch with
  // the source "temporary".
  QJsonObject state() const {
    QJsonArray list;
    const QString inForce = temporary.isEmpty() ? current : temporary.value("status_id").toString();
    for (const QJsonValue& v : statuses) {
      QJsonObject d = v.toObject();
      // d is a copy, so the flag is worked out anew for each answer and the stored definitions
      // keep false.
      d.insert("current", d.value("id").toString() == current);
      list.append(d);
    }
    QJsonObject out{{"current_status_id", current},
                    {"extension", QJsonObject{{"id", "ext-1"}, {"number", "10001"}}},
                    {"in_force", QJsonObject{{"source", temporary.isEmpty() ? "chosen" : "temporary"},
                                             {"status_id", inForce},
                                             {"until", temporary.isEmpty() ? QJsonValue() : temporary.value("until")}}},
                    {"limits", QJsonObject{{"default_ring_timeout_secs", 25},
                                           {"max_name_chars", 60},
                                           {"max_ring_timeout_secs", 120},
                                           {"max_statuses", 20},
                                           {"min_ring_timeout_secs", 5},
                                           {"targets", QJsonArray{"voicemail", "extension", "external", "mobile"}}}},
                    {"mobile_number", mobileNumber},
                    {"statuses", list}};
    // Without a temporary status the key is left out, not sent as null.
    if (!temporary.isEmpty()) out.insert("temporary", temporary);
    return out;
  }
};

// Keeps users apart: a store comes into being the first time its user is asked for.
struct StatusStores {
  QHash<QString, StatusStore> byUser;
  // Use the reference at once and don't keep it: QHash may move its values when another user is
  // inserted. That is why the handlers call of() again for each access.
  StatusStore& of(const QString& user) {
    auto it = byUser.find(user);
    if (it == byUser.end()) {
      it = byUser.insert(user, StatusStore());
      // A store that is only constructed has no statuses, and each look-up by id in it would fail.
      it->reset();
    }
    return *it;
  }
};

// The tag includes its double quotes: version 3 gives "v3" with the quotes as part of the value.
// Handlers compare the whole header with it, so a bare v3 does not match.
QByteArray tagOf(const QJsonObject& d) { return "\"v" + QByteArray::number(d.value("version").toInt()) + '"'; }

const ModuleRegistry::Add kMyStatus([](DevServer& server) {
  // Each user's own.
  auto store = std::make_shared<StatusStores>();
  // Dropping the stores is enough, as of() builds a fresh one with the starting data at the user's
  // next request.
  server.addResetHook([store] { store->byUser.clear(); });
  DevServer* s = &server;
  // Call this after the store has been written: the event names only the entity and carries no new
  // values, so a client that reacts by reading the state must find the change there. The last
  // argument limits it to the one user.
  const auto changed = [s](const QString& user) {
    s->publishEvent(QStringLiteral("config.changed"), QJsonObject{{"entity", "user_status_state"}}, {user});
  };

  // The switch for no statuses alters this answer only. The user's list stays in the store and
  // shows again once the key is cleared.
  server.addHandler("GET", "/api/v1/me/status", [s, store](const Request& r) {
    QJsonObject out = store->of(r.user).state();
    // A user whose company gave them no status yet.
    if (s->state().value("status.no_statuses").toBool()) out.insert("statuses", QJsonArray());
    return Reply::json(out);
  });
  // One change for each request, looked for in the order mobile_number, status_id, temporary. A
  // body with both a number and a status_id changes just the number.
  server.addHandler("PATCH", "/api/v1/me/status", [s, store, changed](const Request& r) {
    QVariantMap& st = s->state();
    // Counted down before the body is read, so a malformed request uses up a failure too. With 2
    // set, two requests answer 500, leaving 1 and then 0, and the third is handled normally.
    const int failing = st.value("status.fail_patches").toInt();
    if (failing > 0) {
      st.insert("status.fail_patches", failing - 1);
      return Reply::problem(500, "VELK-INTERNAL", "Status unavailable");
    }
    const QJsonObject body = r.json();
    if (const auto wrong = wrongFields(body, {{"status_id", QJsonValue::String},
                                              {"temporary", QJsonValue::Object},
                                              {"mobile_number", QJsonValue::String}}))
      return *wrong;
    if (body.contains("mobile_number")) {
      store->of(r.user).mobileNumber = body.value("mobile_number");
    } else if (body.contains("status_id")) {
      const QString id = body.value("status_id").toString();
      // Checked before anything is assigned, so "current" can't come to name a status outside the
      // list.
      if (store->of(r.user).indexOf(id) < 0) return Reply::problem(422, "VELK-STATUS-UNKNOWN", "No such status");
      store->of(r.user).current = id;
      // A temporary status takes precedence in state(), so without this line the new choice would
      // not come into force.
      store->of(r.user).temporary = {};
    } else if (body.contains("temporary")) {
      const QJsonValue t = body.value("temporary");
      if (t.isNull()) {
        // The chosen status applies again by itself, since setting a temporary one never touched
        // "current".
        store->of(r.user).temporary = {};
      } else {
        const QString id = t.toObject().value("status_id").toString();
        // toInt() gives 0 for a missing, non-numeric or fractional value, so 90.5 is refused below
        // just as 0 and negative durations are.
        const int secs = t.toObject().value("duration_secs").toInt();
        if (store->of(r.user).indexOf(id) < 0 || secs <= 0)
          return Reply::problem(422, "VELK-STATUS-INVALID", "Bad temporary");
        // Stored as an end time in UTC, not as a duration: 600 seconds asked for at 10:00:00Z
        // gives 10:10:00Z.
        store->of(r.user).temporary = QJsonObject{
            {"status_id", id}, {"until", QDateTime::currentDateTimeUtc().addSecs(secs).toString(Qt::ISODate)}};
      }
    } else {
      // Returns before changed(), as the refusals above do, so no event goes out for a request
      // that altered nothing.
      return Reply::problem(400, "VELK-BAD-REQUEST", "Nothing to change");
    }
    changed(r.user);
    return Reply::json(store->of(r.user).state());
  });
  // Only checks that "status" is a text. Nothing is stored and no event is published, so
  // /me/status does not reflect what was sent here.
  server.addHandler("PUT", "/api/v1/me/presence", [](const Request& r) {
    if (!r.json().value("status").isString()) return Reply::problem(400, "VELK-BAD-REQUEST", "status is missing");
    return Reply::json(QJsonObject{{"ok", true}});
  });
  server.addHandler("POST", "/api/v1/me/statuses", [store, changed](const Request& r) {
    const QJsonObject b = r.json();
    if (const auto wrong = wrongFields(b, kStatusFields)) return *wrong;
    const QString name = b.value("name").toString().trimmed();
    if (name.isEmpty()) return Reply::problem(422, "VELK-STATUS-NAME", "A name is required");
    // The number is taken only after the name has passed, so refused requests leave no gaps: the
    // first custom status is st-custom-1.
    const QString id = QStringLiteral("st-custom-%1").arg(store->of(r.user).nextId++);
    QJsonObject d =
        definition(id, "custom", name,
                   b.value("presence").isString() ? b.value("presence").toString() : QStringLiteral("available"),
                   b.value("emoji"), b.value("clear_after"));
    d.insert("presence", b.value("presence"));
    store->of(r.user).statuses.append(d);
    changed(r.user);
    return Reply::json(d, 201);
  });
  // Works on a copy of the definition and writes it back as the last step, so a refusal at any
  // check leaves the stored status and its version as they were. The tag is checked before the
  // body: a stale write gets 412 even if its fields are wrong too.
  server.addHandler("PUT", "/api/v1/me/statuses/:id", [store, changed](const Request& r) {
    const int i = store->of(r.user).indexOf(r.params.value("id"));
    if (i < 0) return Reply::problem(404, "VELK-STATUS-NOT-FOUND", "No such status");
    QJsonObject d = store->of(r.user).statuses[i].toObject();
    if (r.header("If-Match").isEmpty()) return Reply::problem(428, "VELK-PRECONDITION-REQUIRED", "If-Match required");
    if (r.header("If-Match") != tagOf(d)) return Reply::problem(412, "VELK-VERSION-MISMATCH", "Changed");
    const QJsonObject b = r.json();
    if (const auto wrong = wrongFields(b, kStatusFields)) return *wrong;
    // Leaving the name out keeps the old one; only a name that is sent and blank is refused.
    if (b.contains("name") && b.value("name").toString().trimmed().isEmpty())
      return Reply::fieldProblem(422, "VELK-STATUS-NAME", "name", "A name is required");
    // Without "rules" the array is empty and the loop does nothing, so a partial update passes.
    for (const QJsonValue& rule : b.value("rules").toArray())
      if (!rule.isObject() || !rule.toObject().value("caller").isString() ||
          !rule.toObject().value("when").isString() ||
          !rule.toObject().value("target").toObject().value("kind").isString())
        return Reply::fieldProblem(400, "VELK-BAD-REQUEST", "rules", "each rule needs caller, when and target.kind");
    // Only these keys are taken from the body, and only when present. This keeps "id", "kind" and
    // "version" out of the client's reach and makes the PUT a merge, not a replacement.
    for (const char* key :
         {"name", "emoji", "presence", "clear_after", "rules", "ring_timeout_secs", "accept_multiple_calls",
          "also_ring_mobile", "mobile_confirm", "mobile_ring_delay_secs", "voicemail_greeting"})
      if (b.contains(key)) d.insert(key, b.value(key));
    // "effective_presence" is not among the keys copied above, so it has to follow a newly chosen
    // presence here.
    if (b.value("presence").isString()) d.insert("effective_presence", b.value("presence"));
    // Makes the tag just used stale: after a write with "v1" the status is at "v2", and repeating
    // the same request gets 412.
    d.insert("version", d.value("version").toInt() + 1);
    store->of(r.user).statuses[i] = d;
    changed(r.user);
    return Reply::json(d);
  });
  server.addHandler("DELETE", "/api/v1/me/statuses/:id", [store, changed](const Request& r) {
    const QString id = r.params.value("id");
    const int i = store->of(r.user).indexOf(id);
    if (i < 0) return Reply::problem(404, "VELK-STATUS-NOT-FOUND", "No such status");
    if (r.header("If-Match").isEmpty()) return Reply::problem(428, "VELK-PRECONDITION-REQUIRED", "If-Match required");
    if (r.header("If-Match") != tagOf(store->of(r.user).statuses[i].toObject()))
      return Reply::problem(412, "VELK-VERSION-MISMATCH", "Changed");
    // Keeps "current" pointing at a status in the list. It comes after the tag checks, so a stale
    // tag answers 412 even for the chosen status.
    if (id == store->of(r.user).current) return Reply::problem(409, "VELK-STATUS-IN-FORCE", "In force");
    store->of(r.user).statuses.removeAt(i);
    changed(r.user);
    Reply reply;
    reply.status = 204;
    return reply;
  });

  server.addHandler("GET", "/api/v1/me/presence-privacy",
                    [store](const Request& r) { return Reply::json(store->of(r.user).privacy); });
  server.addHandler("PUT", "/api/v1/me/presence-privacy", [store](const Request& r) {
    // The choice has no version: "*" is the only tag that can match it.
    if (r.header("If-Match").isEmpty()) return Reply::problem(428, "VELK-PRECONDITION-REQUIRED", "If-Match required");
    if (r.header("If-Match") != "*") return Reply::problem(412, "VELK-VERSION-MISMATCH", "If-Match \"*\" only");
    const QJsonObject b = r.json();
    // The order matters: widest audience first, so that a higher index means fewer people and the
    // two scopes can be compared as numbers.
    const QStringList scopes{"company", "department", "hidden"};
    const int status = scopes.indexOf(b.value("status_scope").toString());
    const int activity = scopes.indexOf(b.value("activity_scope").toString());
    // An unknown or missing scope has index -1 and fails. With status "department" (1), activity
    // "company" (0) is wider and refused, while "department" (1) and "hidden" (2) pass.
    if (status < 0 || activity < 0 || activity < status)
      return Reply::problem(422, "VELK-PRIVACY-INVALID", "Activity wider than status");
    // Built from the two checked values, so other keys in the body are not stored.
    store->of(r.user).privacy = QJsonObject{{"activity_scope", scopes[activity]}, {"status_scope", scopes[status]}};
    return Reply::json(store->of(r.user).privacy);
  });

  // Reads the control state at each request, so a change to the list of users works at once,
  // without a reset.
  const auto unlinked = [s](const Request& r) {
    return s->state().value(QStringLiteral("status.unlinked_users")).toStringList().contains(r.user);
  };
  server.addHandler("GET", "/api/v1/me/executive", [store, unlinked](const Request& r) {
    QJsonObject executive = store->of(r.user).executive;
    // Changes the copy for this answer; the stored assistants return when the user is taken off
    // the list.
    if (unlinked(r)) executive.insert("assistants", QJsonArray());
    return Reply::json(executive);
  });
  server.addHandler("PATCH", "/api/v1/me/executive", [store](const Request& r) {
    // If-Match is required ("*" is what clients send); a null key leaves its value unchanged,
    // which the real server must do too.
    if (const auto stale = staleWrite(r, 0)) return *stale;
    const QJsonObject b = r.json();
    if (const auto wrong = wrongFields(b, {{"screening", QJsonValue::String}, {"private_callers", QJsonValue::Array}}))
      return *wrong;
    // A null or missing list reads as an empty array here, so it passes and is then left alone by
    // the isArray() test below.
    for (const QJsonValue& caller : b.value("private_callers").toArray())
      if (!caller.isString()) return Reply::fieldProblem(400, "VELK-BAD-REQUEST", "private_callers", "Texts only");
    // Null, a missing key and an empty text all read as empty, and each leaves the screening
    // unchanged. An unknown value returns before either field is stored, so a refused request is
    // never half applied.
    const QString screening = b.value("screening").toString();
    if (!screening.isEmpty()) {
      if (screening != "off" && screening != "external" && screening != "all")
        return Reply::problem(422, "VELK-EXEC-INVALID", "Unknown screening");
      store->of(r.user).executive.insert("screening", screening);
    }
    // Tells an empty list, which removes all private callers, from null or a missing key, which
    // keeps them.
    if (b.value("private_callers").isArray())
      store->of(r.user).executive.insert("private_callers", b.value("private_callers"));
    return Reply::json(store->of(r.user).executive);
  });
  server.addHandler("GET", "/api/v1/me/executives", [store, s, unlinked](const Request& r) {
    int offset = 0, limit = 0;
    if (auto bad = offsetPaging(r, offset, limit)) return *bad;
    // A copy, so the generated executives added below exist only in this answer. A status PATCH
    // for g-gen-0 searches the store and gets 404.
    QJsonArray all = unlinked(r) ? QJsonArray() : store->of(r.user).executives;
    const int generated = s->state().value(QStringLiteral("status.generated_executives")).toInt();
    // The index is padded to four digits after the 2, so extensions keep five digits: 7 gives
    // 20007.
    for (int i = 0; i < generated; ++i)
      all.append(QJsonObject{{"can_control_status", false},
                             {"extension", QStringLiteral("2%1").arg(i, 4, 10, QLatin1Char('0'))},
                             {"name", QStringLiteral("Executive %1").arg(i)},
                             {"screening", "off"},
                             {"user_id", QStringLiteral("g-gen-%1").arg(i)}});
    return offsetPage(all, offset, limit);
  });
  // The kind is checked before the look-up, so an unknown kind answers 422 even when the id
  // matches no one.
  server.addHandler("PATCH", "/api/v1/me/executives/:id/status", [store](const Request& r) {
    const QString kind = r.json().value("kind").toString();
    if (kind != "dnd" && kind != "available") return Reply::problem(422, "VELK-EXEC-INVALID", "Unknown kind");
    for (int i = 0; i < store->of(r.user).executives.size(); ++i) {
      QJsonObject e = store->of(r.user).executives[i].toObject();
      if (e.value("user_id").toString() != r.params.value("id")) continue;
      // Tested only on the matching entry, so an executive the user may not control answers 403
      // and not 404.
      if (!e.value("can_control_status").toBool()) return Reply::problem(403, "VELK-EXEC-FORBIDDEN", "Not allowed");
      e.insert("status", QJsonObject{{"kind", kind},
                                     {"name", kind == "dnd" ? "Do not disturb" : "Available"},
                                     {"status_id", kind == "dnd" ? "e-dnd" : "e-available"}});
      // e is a copy; without writing it back the next list of executives would show the old
      // status.
      store->of(r.user).executives[i] = e;
      // The reply has the shape of a status state, not of an executive's entry. It comes from a
      // throwaway store, which needs reset() for its list of statuses, so no user's own statuses
      // change.
      StatusStore other;
      other.reset();
      other.current = kind == "dnd" ? "st-dnd" : "st-available";
      return Reply::json(other.state());
    }
    return Reply::problem(404, "VELK-EXEC-NOT-FOUND", "No such executive");
  });
});

}  // namespace
}  // namespace tarn::devserver
