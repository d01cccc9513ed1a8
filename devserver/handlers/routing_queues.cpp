// Call queues and ring groups on the stand-in server, with their versioned writes.
//
//   GET   /api/v1/queues ?limit (1..200) &cursor        {items: [QueueConfig], next_cursor}
//         needs "queues:read", "queues:write" or "callbacks:approve"
//   PATCH /api/v1/queues/:id                            QueuePatch (all 32 keys, null = unchanged)
//         needs "queues:write"; If-Match "v<version>" (428 without, 412 "VELK-PRECONDITION-FAILED"
//         for another); the version grows by one -> the QueueConfig
//   GET   /api/v1/ring-groups ?limit &cursor            {items: [RingGroup], next_cursor}
//         needs "ring_groups:read" or "ring_groups:write"
//   PATCH /api/v1/ring-groups/:id                       RingGroupPatch (14 keys), "ring_groups:write"
// The queues' period figures (GET /api/v1/reports/queues) are reports.cpp's.
// A body that lacks a key, or holds one of another kind, is refused with 400. Only "enabled" and
// "name" are applied; other keys are checked for their kind. The cursor is the opaque "o<offset>".
//
// State (GET/POST /_control/state), read at each reset:
//   "routing.fail": ["queues" | "ring-groups"] lists that answer 500
//   "routing.queues" / "routing.ring_groups": the records in place of the defaults
#include "devserver/dev_server.h"
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <memory>

namespace tarn::devserver {
namespace {

// Serves the queue and ring group lists and their versioned edits from two JSON arrays held in
// memory. The small builders on top make the default records; the module fills its arrays from
// them, or from the server's state, on the first request after a reset. A request passes the grant
// check in its handler, then goes to one of two shared methods, told by a list name and, for
// writes, a key table which records it works on. Edits change the arrays in place, so they show in
// later lists until the next reset has them loaded again.
QJsonObject member(const char* ext, const char* name, const char* number, int position, bool in) {
  return {{"extension_id", ext},  {"name", name},         {"number", number},
          {"position", position}, {"priority", position}, {"logged_in", in}};
}

// Every default queue starts from the same settings at version 3. The extension id is built from
// the number, so "8002" gives "ext-q-8002". Optional keys such as "exit" or "language" are absent
// here rather than null.
QJsonObject queue(const char* id, const char* name, const char* number, bool enabled, QJsonArray agents) {
  return {{"id", id},
          {"name", name},
          {"number", number},
          {"enabled", enabled},
          {"agents", agents},
          {"announce_every_secs", 60},
          {"announce_position", true},
          {"announce_wait", false},
          {"comfort_every_secs", 45},
          {"comfort_prompt_ids", QJsonArray{}},
          {"created_at", "2026-01-05T09:00:00Z"},
          {"updated_at", "2026-03-01T12:00:00Z"},
          {"dids", QJsonArray{}},
          {"extension_id", QStringLiteral("ext-q-%1").arg(QLatin1String(number))},
          {"intro_mandatory", false},
          {"max_wait_secs", 600},
          {"overflow", QJsonObject{{"kind", "voicemail"}}},
          {"ring_secs", 20},
          {"sla_secs", 30},
          {"strategy", "ring_all"},
          {"version", 3},
          {"wrap_up_secs", 15}};
}

QJsonArray defaultQueues() {
  QJsonObject support =
      queue("q-support", "Support", "8002", true,
            {member("ext-204", "Radia Perlman", "224", 1, true), member("ext-205", "Ken Thompson", "205", 2, false)});
  // Support is the one default queue with an "exit"; the other two show the record without that
  // key.
  support.insert(QStringLiteral("exit"),
                 QJsonObject{{"dtmf", "0"}, {"destination", QJsonObject{{"kind", "extension"}, {"number", "100"}}}});
  // The list goes out in this order, as nothing sorts it. It covers a queue with agents, one with
  // none, and a disabled one.
  return {support, queue("q-billing", "billing", "8003", true, {}),
          queue("q-old", "Old queue", "8099", false, {member("ext-201", "Ada Lovelace", "221", 1, false)})};
}

// Same pattern as queue(), but the records start at version 7 and the number "700" gives the
// extension id "ext-rg-700".
QJsonObject ringGroup(const char* id, const char* name, const char* number, bool enabled, QJsonArray members) {
  return {{"id", id},
          {"name", name},
          {"number", number},
          {"enabled", enabled},
          {"members", members},
          {"created_at", "2026-01-05T09:00:00Z"},
          {"updated_at", "2026-03-01T12:00:00Z"},
          {"dids", QJsonArray{}},
          {"dnd_policy", "skip"},
          {"forward_policy", "follow"},
          {"extension_id", QStringLiteral("ext-rg-%1").arg(QLatin1String(number))},
          {"no_answer", QJsonObject{{"kind", "voicemail"}}},
          {"paging", false},
          {"ring_secs", 25},
          {"strategy", "simultaneous"},
          {"version", 7}};
}

QJsonObject groupMember(const char* ext, const char* name, const char* number, int position) {
  return {{"extension_id", ext}, {"name", name}, {"number", number}, {"position", position}};
}

// The Sales members are stored with positions 3, 1, 2 and are sent in that order, so a reader that
// needs them by rank has to sort on "position".
QJsonArray defaultRingGroups() {
  return {
      ringGroup("rg-sales", "Sales", "700", true,
                {groupMember("ext-203", "Edsger Dijkstra", "203", 3), groupMember("ext-201", "Ada Lovelace", "221", 1),
                 groupMember("ext-202", "Alan Turing", "202", 2)}),
      ringGroup("rg-night", "Night", "701", false, {})};
}

Reply forbidden() { return Reply::problem(403, QStringLiteral("VELK-FORBIDDEN"), QStringLiteral("Not allowed")); }

// Every key present (null allowed) and of its kind; arrays and objects only checked for kind.
std::optional<Reply> checkPatch(const QJsonObject& body, const QList<QPair<const char*, QJsonValue::Type>>& keys) {
  // Keys are tested in table order and the first failure is the one reported: an empty object is
  // refused for "agents" on a queue and for "department_id" on a ring group.
  for (const auto& [key, type] : keys) {
    const QString k = QLatin1String(key);
    // A missing key has to be caught before value(), which gives Undefined for it. Undefined is
    // not null, so the kind test below would report it as "wrong kind" instead of "missing".
    if (!body.contains(k))
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), k, QStringLiteral("missing"));
    const QJsonValue v = body.value(k);
    if (!v.isNull() && v.type() != type)
      return Reply::fieldProblem(400, QStringLiteral("VELK-BAD-REQUEST"), k, QStringLiteral("wrong kind"));
  }
  return std::nullopt;
}

using KeyKinds = QList<QPair<const char*, QJsonValue::Type>>;
// Short names for the kinds, to keep the two tables below readable.
constexpr auto B = QJsonValue::Bool;
// Qt reports any JSON number as Double, whole numbers included, so this kind does not rule out
// fractions.
constexpr auto N = QJsonValue::Double;
constexpr auto S = QJsonValue::String;
constexpr auto A = QJsonValue::Array;
constexpr auto O = QJsonValue::Object;

// The keys a queue write must carry. checkPatch reads this table for presence and kind; adding an
// entry makes the key mandatory in each queue PATCH but does not make patch() store it.
const KeyKinds kQueueKeys = {{"agents", A},
                             {"announce_every_secs", N},
                             {"announce_position", B},
                             {"announce_wait", B},
                             {"comfort_every_secs", N},
                             {"comfort_prompt_ids", A},
                             {"department_id", S},
                             {"enabled", B},
                             {"exit", O},
                             {"hours_schedule_id", S},
                             {"intro_mandatory", B},
                             {"intro_prompt_id", S},
                             {"language", S},
                             {"max_callers", N},
                             {"max_wait_secs", N},
                             {"moh_playlist_id", S},
                             {"moh_prompt_id", S},
                             {"name", S},
                             {"number", S},
                             {"overflow", O},
                             {"ring_secs", N},
                             {"sla_secs", N},
                             {"strategy", S},
                             {"wrap_up_secs", N},
                             {"remove_department", B},
                             {"remove_exit", B},
                             {"remove_hours_schedule", B},
                             {"remove_intro_prompt", B},
                             {"remove_language", B},
                             {"remove_max_callers", B},
                             {"remove_moh_playlist", B},
                             {"remove_moh_prompt", B}};
// The ring group counterpart of kQueueKeys, with the same effect on its PATCH.
const KeyKinds kRingGroupKeys = {{"department_id", S},  {"dnd_policy", S},        {"enabled", B},
                                 {"forward_policy", S}, {"hours_schedule_id", S}, {"members", A},
                                 {"name", S},           {"no_answer", O},         {"number", S},
                                 {"paging", B},         {"remove_department", B}, {"remove_hours_schedule", B},
                                 {"ring_secs", N},      {"strategy", S}};

// Holds both lists and the paging and patching they share. One instance serves the four routes and
// the reset hook.
class RoutingModule {
 public:
  explicit RoutingModule(DevServer& server) : s_(&server) {}
  // Only marks the arrays as stale. The next list() call replaces them, and with them any edits
  // made since the last load.
  void reset() { loaded_ = false; }
  // Loads on first use and returns a reference to the member array, so that patch() can write
  // through it. Both arrays are filled together, whichever was asked for.
  QJsonArray& list(const QString& name) {
    if (!loaded_) {
      loaded_ = true;
      const QVariantMap& st = s_->state();
      // contains() decides, not the content: an empty "routing.queues" gives an empty list, and
      // the defaults come back only when the key is absent.
      queues_ = st.contains(QStringLiteral("routing.queues"))
                    ? QJsonArray::fromVariantList(st.value(QStringLiteral("routing.queues")).toList())
                    : defaultQueues();
      groups_ = st.contains(QStringLiteral("routing.ring_groups"))
                    ? QJsonArray::fromVariantList(st.value(QStringLiteral("routing.ring_groups")).toList())
                    : defaultRingGroups();
    }
    // Any name other than "queues" selects the ring groups, so a third list would need its own
    // branch here.
    return name == u"queues" ? queues_ : groups_;
  }

  // Cuts one page out of the named list. The name also serves as the entry looked up in
  // "routing.fail", so it must match the spelling used there, "ring-groups" with a hyphen.
  Reply page(const Request& r, const QString& name) {
    // Read from the state on each request rather than at load, and tested before the parameters,
    // so a failing list answers 500 even for a bad limit.
    if (s_->state().value(QStringLiteral("routing.fail")).toStringList().contains(name))
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("List unavailable"));
    const QString limitText = r.queryValue(QStringLiteral("limit"));
    bool ok = true;
    const int limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    bool cursorOk = true;
    // "o50" gives 50 and no cursor gives 0. Text without the leading "o" becomes -1, and "o" alone
    // or "oxyz" fails in toInt; the test below turns each of these into 400, as it does "o-5".
    const int offset = cursor.isEmpty() ? 0 : cursor.startsWith(u'o') ? cursor.mid(1).toInt(&cursorOk) : -1;
    if (!ok || limit < 1 || limit > 200 || !cursorOk || offset < 0)
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
    const QJsonArray& all = list(name);
    QJsonArray items;
    // The size test ends a short last page. An offset past the end gives no items and a null
    // cursor, not an error.
    for (qsizetype i = offset; i < all.size() && i < offset + limit; ++i) items.append(all.at(i));
    // With the three default queues and limit 2, the first page holds items 0 and 1, and next is
    // 2, below 3, so the cursor is "o2". The second page holds item 2; next is then 4 and the
    // cursor is null.
    const qsizetype next = offset + limit;
    return Reply::json(
        QJsonObject{{"items", items},
                    {"next_cursor", next < all.size() ? QJsonValue(QStringLiteral("o%1").arg(next)) : QJsonValue()}});
  }

  // Checks the whole body first, then looks for the record, then the version. A malformed body
  // therefore gets 400 even for an unknown id, and a missing If-Match matters only once the record
  // is found.
  Reply patch(const Request& r, const QString& name, const KeyKinds& keys) {
    const QJsonObject body = r.json();
    if (auto bad = checkPatch(body, keys)) return *bad;
    QJsonArray& all = list(name);
    for (auto it = all.begin(); it != all.end(); ++it) {
      // This is a copy of the record; nothing is stored until it is assigned back through the
      // iterator, so the early returns below leave the list untouched.
      QJsonObject o = it->toObject();
      if (o.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("id"))) continue;
      const qint64 version = o.value(QStringLiteral("version")).toInteger();
      if (r.header("If-Match").isEmpty())
        return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match needed"));
      // "*" matches whatever version is stored. Otherwise the tag must be that of the current
      // version: after one edit of a default queue, the tag for version 3 gets 412 because the
      // record is at 4.
      if (r.header("If-Match") != versionTag(version) && r.header("If-Match") != "*")
        return Reply::problem(412, QStringLiteral("VELK-PRECONDITION-FAILED"), QStringLiteral("Changed meanwhile"));
      // A null leaves the stored value alone. To let another key take effect, add it here; its
      // kind has already been checked by then.
      for (const char* applied : {"enabled", "name"}) {
        const QJsonValue v = body.value(QLatin1String(applied));
        if (!v.isNull()) o.insert(QLatin1String(applied), v);
      }
      // Grows on each accepted write, even when both applied keys were null, so the tag the client
      // held before no longer matches.
      o.insert(QStringLiteral("version"), version + 1);
      *it = o;
      return Reply::json(o);
    }
    return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such %1").arg(name));
  }

  // Not owned; the server has to outlive the module.
  DevServer* s_;
  // False until the first list() call and again after reset().
  bool loaded_ = false;
  QJsonArray queues_;
  QJsonArray groups_;
};

// The hook and the handlers each hold the module by shared pointer, which keeps it alive after
// this function returns. Each handler tests the grants before it touches the module, so a refused
// user gets 403 whatever the id, body or failure setting.
const ModuleRegistry::Add kRoutingQueues([](DevServer& server) {
  auto m = std::make_shared<RoutingModule>(server);
  DevServer* s = &server;
  server.addResetHook([m] { m->reset(); });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/queues"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"queues:read", "queues:write", "callbacks:approve"})) return forbidden();
    return m->page(r, QStringLiteral("queues"));
  });
  // The read grants that open the list are not enough here.
  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/queues/:id"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"queues:write"})) return forbidden();
    return m->patch(r, QStringLiteral("queues"), kQueueKeys);
  });
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/ring-groups"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"ring_groups:read", "ring_groups:write"})) return forbidden();
    return m->page(r, QStringLiteral("ring-groups"));
  });
  server.addHandler(QStringLiteral("PATCH"), QStringLiteral("/api/v1/ring-groups/:id"), [m, s](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"ring_groups:write"})) return forbidden();
    return m->patch(r, QStringLiteral("ring-groups"), kRingGroupKeys);
  });
});

}  // namespace
}  // namespace tarn::devserver
