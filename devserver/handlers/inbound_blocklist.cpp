// The company's inbound blocklist on the stand-in server.
//
//   GET    /api/v1/inbound-blocklist ?limit (1..200) &sort ("created_at") &cursor
//          {items: [rule], next_cursor}; needs "dial_plans:read"
//   POST   /api/v1/inbound-blocklist   {kind, pattern?, did?, sip_status, note, source, enabled,
//          action, calls, sms, expires_at?} -> 201 the rule (id "ib-<n>", version 1, active)
//   PATCH  /api/v1/inbound-blocklist/:id   the changed keys only (expires_at null clears it);
//          If-Match "v<version>" (428 without, 412 for another) -> the rule, version + 1
//   DELETE /api/v1/inbound-blocklist/:id   If-Match as PATCH -> 204
//   Writes need "dial_plans:write". A key of another kind: 400; a kind, action or status the
//   server does not know, a number or prefix rule without a pattern, a rule for neither calls
//   nor SMS: 422; an unknown id: 404.
//
// State (GET/POST /_control/state), read at each request:
//   "blocklist.rules": [rule]   the stored rules (taken once, in place of the defaults)
//   "blocklist.endless": true   every page holds one more rule and a cursor (a list that never ends)
#include "devserver/handlers/admin_grants.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <memory>

namespace tarn::devserver {
namespace {

struct Rules {
  QJsonArray items;
  int next = 1;
  bool seeded = false;
};

QJsonObject rule(const char* id, const char* kind, const char* pattern, const char* action, int status,
                 const char* note) {
  QJsonObject o{{"id", id},         {"kind", kind},       {"sip_status", status},
                {"note", note},     {"source", "manual"}, {"enabled", true},
                {"action", action}, {"calls", true},      {"sms", false},
                {"active", true},   {"version", 2},       {"created_at", "2026-11-02T10:00:00Z"}};
  if (pattern) o.insert("pattern", pattern);
  return o;
}

QJsonArray defaultRules() {
  QJsonObject spam = rule("ib-spam", "number", "+4930123456", "block", 486, "Sales calls");
  spam.insert("did", "+4930555000");
  QJsonObject prefix = rule("ib-prefix", "prefix", "+44", "silence", 603, "");
  prefix.insert("sms", true);
  return {spam, prefix, rule("ib-anon", "anonymous", nullptr, "block", 603, "")};
}

void takeSeed(QVariantMap& st, Rules& rules) {
  const auto seed = st.find(QStringLiteral("blocklist.rules"));
  if (seed != st.end()) {
    rules.items = QJsonArray::fromVariantList(seed->toList());
    rules.seeded = true;
    st.erase(seed);
  }
  if (!rules.seeded) {
    rules.items = defaultRules();
    rules.seeded = true;
  }
}

bool oneOf(const QJsonValue& v, std::initializer_list<const char*> allowed) {
  if (!v.isString()) return false;
  for (const char* a : allowed)
    if (v.toString() == QLatin1StringView(a)) return true;
  return false;
}

bool knownStatus(const QJsonValue& v) {
  const int code = v.toInt();
  return v.isDouble() && (code == 603 || code == 486 || code == 404 || code == 403);
}

std::optional<Reply> wrongKinds(const QJsonObject& b, bool create) {
  return wrongFields(b, {{"kind", QJsonValue::String, create},
                         {"pattern", QJsonValue::String},
                         {"did", QJsonValue::String},
                         {"sip_status", QJsonValue::Double, create},
                         {"note", QJsonValue::String},
                         {"source", QJsonValue::String},
                         {"enabled", QJsonValue::Bool, create},
                         {"action", QJsonValue::String, create},
                         {"calls", QJsonValue::Bool, create},
                         {"sms", QJsonValue::Bool, create},
                         {"expires_at", QJsonValue::String}});
}

Reply invalid(const char* what) {
  return Reply::problem(422, QStringLiteral("VELK-BLOCK-RULE-INVALID"), QLatin1String(what));
}

// The semantic checks of a rule as it would be stored.
std::optional<Reply> invalidRule(const QJsonObject& r) {
  if (!oneOf(r.value("kind"), {"number", "prefix", "anonymous"})) return invalid("Unknown kind");
  if (!oneOf(r.value("action"), {"block", "silence"})) return invalid("Unknown action");
  if (!knownStatus(r.value("sip_status"))) return invalid("Unknown SIP status");
  if (r.value("kind").toString() != u"anonymous" && r.value("pattern").toString().trimmed().isEmpty())
    return invalid("A pattern is needed");
  if (!r.value("calls").toBool() && !r.value("sms").toBool()) return invalid("Neither calls nor SMS");
  if (r.contains("expires_at") && !QDateTime::fromString(r.value("expires_at").toString(), Qt::ISODateWithMs).isValid())
    return invalid("Not a date-time");
  return std::nullopt;
}

Reply notFound() { return Reply::problem(404, QStringLiteral("VELK-NOT-FOUND"), QStringLiteral("No such rule")); }

const ModuleRegistry::Add kInboundBlocklist([](DevServer& server) {
  DevServer* s = &server;
  auto rules = std::make_shared<Rules>();
  server.addResetHook([rules] { *rules = Rules{}; });
  const QString base = QStringLiteral("/api/v1/inbound-blocklist");

  server.addHandler(QStringLiteral("GET"), base, [s, rules](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"dial_plans:read", "dial_plans:write"})) return adminForbidden();
    takeSeed(s->state(), *rules);
    bool okLimit = false;
    const int limit = r.queryValue(QStringLiteral("limit")).toInt(&okLimit);
    const QString sort = r.queryValue(QStringLiteral("sort"));
    const QString cursor = r.queryValue(QStringLiteral("cursor"));
    if (!okLimit || limit < 1 || limit > 200 || (!sort.isEmpty() && sort != u"created_at") ||
        (!cursor.isEmpty() && !cursor.startsWith(u'o')))
      return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("Bad query"));
    const int offset = cursor.isEmpty() ? 0 : cursor.mid(1).toInt();
    if (s->state().value(QStringLiteral("blocklist.endless")).toBool()) {
      QJsonObject one = rule("", "number", "+4930000", "block", 603, "");
      one.insert("id", QStringLiteral("ib-page-%1").arg(offset));
      return Reply::json(
          QJsonObject{{"items", QJsonArray{one}}, {"next_cursor", QStringLiteral("o%1").arg(offset + 1)}});
    }
    QJsonArray page;
    for (qsizetype i = offset; i < rules->items.size() && page.size() < limit; ++i) page.append(rules->items.at(i));
    const qsizetype end = offset + page.size();
    return Reply::json(QJsonObject{
        {"items", page},
        {"next_cursor", end < rules->items.size() ? QJsonValue(QStringLiteral("o%1").arg(end)) : QJsonValue()}});
  });

  server.addHandler(QStringLiteral("POST"), base, [s, rules](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"dial_plans:write"})) return adminForbidden();
    takeSeed(s->state(), *rules);
    const QJsonObject b = r.json();
    if (std::optional<Reply> bad = wrongKinds(b, true)) return *bad;
    QJsonObject stored = b;
    stored.insert("id", QStringLiteral("ib-%1").arg(rules->next++));
    stored.insert("version", 1);
    stored.insert("active", true);
    stored.insert("created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    if (!stored.contains("source")) stored.insert("source", "manual");
    if (std::optional<Reply> refused = invalidRule(stored)) return *refused;
    rules->items.append(stored);
    return Reply::json(stored, 201);
  });

  server.addHandler(QStringLiteral("PATCH"), base + QStringLiteral("/:id"), [s, rules](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"dial_plans:write"})) return adminForbidden();
    takeSeed(s->state(), *rules);
    for (qsizetype i = 0; i < rules->items.size(); ++i) {
      QJsonObject stored = rules->items.at(i).toObject();
      if (stored.value("id").toString() != r.params.value(QStringLiteral("id"))) continue;
      const qint64 version = stored.value("version").toInteger(1);
      if (std::optional<Reply> stale = staleWrite(r, version)) return *stale;
      const QJsonObject b = r.json();
      if (std::optional<Reply> bad = wrongKinds(b, false)) return *bad;
      for (auto it = b.begin(); it != b.end(); ++it) {
        if (it.key() == u"id" || it.key() == u"version") continue;
        if (it.value().isNull())
          stored.remove(it.key());
        else
          stored.insert(it.key(), it.value());
      }
      if (stored.value("kind").toString() == u"anonymous") stored.remove("pattern");
      if (std::optional<Reply> refused = invalidRule(stored)) return *refused;
      stored.insert("version", version + 1);
      rules->items.replace(i, stored);
      return Reply::json(stored);
    }
    return notFound();
  });

  server.addHandler(QStringLiteral("DELETE"), base + QStringLiteral("/:id"), [s, rules](const Request& r) {
    if (!adminHoldsAny(*s, r.user, {"dial_plans:write"})) return adminForbidden();
    takeSeed(s->state(), *rules);
    for (qsizetype i = 0; i < rules->items.size(); ++i) {
      const QJsonObject stored = rules->items.at(i).toObject();
      if (stored.value("id").toString() != r.params.value(QStringLiteral("id"))) continue;
      if (std::optional<Reply> stale = staleWrite(r, stored.value("version").toInteger(1))) return *stale;
      rules->items.removeAt(i);
      Reply reply;
      reply.status = 204;
      return reply;
    }
    return notFound();
  });

  server.addControlHandler(QStringLiteral("GET"), QStringLiteral("/_control/blocklist"), [s, rules](const Request&) {
    takeSeed(s->state(), *rules);
    return Reply::json(QJsonObject{{"rules", rules->items}});
  });
});

}  // namespace
}  // namespace tarn::devserver
