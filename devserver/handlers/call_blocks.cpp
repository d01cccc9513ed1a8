// Each user's own call blocks on the stand-in server (the seed goes to the next user who asks).
//
//   GET    /api/v1/me/call-blocks       [block] (a JSON array, oldest first)
//   POST   /api/v1/me/call-blocks       {kind, pattern?, action, calls, sms, response, note,
//          source, expires_at?} -> 201 the stored block (id "cb-<n>", version 1, active true).
//          A kind, action, response or source the server does not know, a number or prefix
//          rule without a pattern, or a rule that blocks neither calls nor SMS: 422.
//   PATCH  /api/v1/me/call-blocks/:id   If-Match "v<version>"; {action, calls, sms, response,
//          note, expires_at (null clears it)} -> the stored block, version + 1. Another version:
//          412; no If-Match: 428; a body that blocks neither calls nor SMS or a wrong value: 422;
//          kind, pattern or source in the body: 422 (they never change); unknown id: 404
//   DELETE /api/v1/me/call-blocks/:id   204; If-Match "v<version>" for a versioned rule (428, 412);
//                                       unknown id: 404
//
// State (GET/POST /_control/state):
//   "call_blocks.seed": [block]  stored as they are before the next request (rules the app cannot
//          make itself: prefix rules, ended rules, rules of an old server without "version")
//   "call_blocks.fail": n   the next n requests answer 500
//   "call_blocks.gone": true  every request answers 404 without a code (a server without the list)
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <memory>

namespace tarn::devserver {
namespace {

struct Blocks {
  QJsonArray items;
  int next = 1;
};

// Rules the state hands over replace the list once.
void takeSeed(QVariantMap& st, Blocks& blocks) {
  const auto seed = st.find(QStringLiteral("call_blocks.seed"));
  if (seed == st.end()) return;
  blocks.items = QJsonArray::fromVariantList(seed->toList());
  st.erase(seed);
}

// A refusal the state asks for, or none.
std::optional<Reply> injected(QVariantMap& st) {
  if (st.value(QStringLiteral("call_blocks.gone")).toBool()) return Reply::problem(404);
  const int failing = st.value(QStringLiteral("call_blocks.fail")).toInt();
  if (failing <= 0) return std::nullopt;
  st.insert(QStringLiteral("call_blocks.fail"), failing - 1);
  return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Blocks unavailable"));
}

bool oneOf(const QJsonValue& v, std::initializer_list<const char*> allowed) {
  if (!v.isString()) return false;
  for (const char* a : allowed)
    if (v.toString() == QLatin1StringView(a)) return true;
  return false;
}

const ModuleRegistry::Add kCallBlocks([](DevServer& server) {
  DevServer* s = &server;
  // Each user's own list.
  auto all = std::make_shared<QHash<QString, Blocks>>();
  server.addResetHook([all] { all->clear(); });
  const QString base = QStringLiteral("/api/v1/me/call-blocks");
  server.addHandler(QStringLiteral("GET"), base, [s, all](const Request& r) {
    Blocks* blocks = &(*all)[r.user];
    takeSeed(s->state(), *blocks);
    if (std::optional<Reply> refused = injected(s->state())) return *refused;
    return Reply::json(blocks->items);
  });
  server.addHandler(QStringLiteral("POST"), base, [s, all](const Request& r) {
    Blocks* blocks = &(*all)[r.user];
    takeSeed(s->state(), *blocks);
    if (std::optional<Reply> refused = injected(s->state())) return *refused;
    const QJsonObject b = r.json();
    const QJsonValue kind = b.value(QStringLiteral("kind"));
    const bool anonymous = kind.toString() == u"anonymous";
    const QString pattern = b.value(QStringLiteral("pattern")).toString();
    if (!oneOf(kind, {"number", "prefix", "anonymous"}) ||
        !oneOf(b.value(QStringLiteral("action")), {"block", "silence"}) ||
        !oneOf(b.value(QStringLiteral("response")), {"rejected", "busy", "not_in_service"}) ||
        !oneOf(b.value(QStringLiteral("source")), {"manual", "history", "contact", "sms", "voicemail"}) ||
        (!anonymous && pattern.trimmed().isEmpty()) ||
        (!b.value(QStringLiteral("calls")).toBool() && !b.value(QStringLiteral("sms")).toBool()))
      return Reply::problem(422, QStringLiteral("VELK-CALL-BLOCK-INVALID"), QStringLiteral("Invalid block"));
    QJsonObject stored{{QStringLiteral("id"), QStringLiteral("cb-%1").arg(blocks->next++)},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("action"), b.value(QStringLiteral("action"))},
                       {QStringLiteral("calls"), b.value(QStringLiteral("calls")).toBool()},
                       {QStringLiteral("sms"), b.value(QStringLiteral("sms")).toBool()},
                       {QStringLiteral("response"), b.value(QStringLiteral("response"))},
                       {QStringLiteral("note"), b.value(QStringLiteral("note")).toString()},
                       {QStringLiteral("source"), b.value(QStringLiteral("source"))},
                       {QStringLiteral("active"), true},
                       {QStringLiteral("version"), 1}};
    stored.insert(QStringLiteral("pattern"), anonymous ? QJsonValue() : QJsonValue(pattern));
    if (b.contains(QStringLiteral("expires_at")))
      stored.insert(QStringLiteral("expires_at"), b.value(QStringLiteral("expires_at")));
    blocks->items.append(stored);
    return Reply::json(stored, 201);
  });
  server.addHandler(QStringLiteral("PATCH"), base + QStringLiteral("/:id"), [s, all](const Request& r) {
    Blocks* blocks = &(*all)[r.user];
    takeSeed(s->state(), *blocks);
    if (std::optional<Reply> refused = injected(s->state())) return *refused;
    const QString id = r.params.value(QStringLiteral("id"));
    for (qsizetype i = 0; i < blocks->items.size(); ++i) {
      QJsonObject stored = blocks->items.at(i).toObject();
      if (stored.value(QStringLiteral("id")).toString() != id) continue;
      const QByteArray match = r.header("If-Match");
      if (match.isEmpty())
        return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match needed"));
      const int version = stored.value(QStringLiteral("version")).toInt(1);
      if (match != QStringLiteral("\"v%1\"").arg(version).toLatin1())
        return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("Changed meanwhile"));
      const QJsonObject b = r.json();
      const QJsonValue expires = b.value(QStringLiteral("expires_at"));
      if (b.contains(QStringLiteral("kind")) || b.contains(QStringLiteral("pattern")) ||
          b.contains(QStringLiteral("source")) || !oneOf(b.value(QStringLiteral("action")), {"block", "silence"}) ||
          !oneOf(b.value(QStringLiteral("response")), {"rejected", "busy", "not_in_service"}) ||
          !b.value(QStringLiteral("calls")).isBool() || !b.value(QStringLiteral("sms")).isBool() ||
          (!b.value(QStringLiteral("calls")).toBool() && !b.value(QStringLiteral("sms")).toBool()) ||
          !(expires.isNull() || expires.isString()))
        return Reply::problem(422, QStringLiteral("VELK-CALL-BLOCK-INVALID"), QStringLiteral("Invalid block"));
      for (const char* key : {"action", "calls", "sms", "response", "note"})
        stored.insert(QLatin1StringView(key), b.value(QLatin1StringView(key)));
      if (expires.isNull())
        stored.remove(QStringLiteral("expires_at"));
      else
        stored.insert(QStringLiteral("expires_at"), expires);
      stored.insert(QStringLiteral("version"), version + 1);
      blocks->items.replace(i, stored);
      return Reply::json(stored);
    }
    return Reply::problem(404, QStringLiteral("VELK-CALL-BLOCK-NOT-FOUND"), QStringLiteral("No such block"));
  });
  server.addHandler(QStringLiteral("DELETE"), base + QStringLiteral("/:id"), [s, all](const Request& r) {
    Blocks* blocks = &(*all)[r.user];
    takeSeed(s->state(), *blocks);
    if (std::optional<Reply> refused = injected(s->state())) return *refused;
    for (qsizetype i = 0; i < blocks->items.size(); ++i) {
      const QJsonObject stored = blocks->items.at(i).toObject();
      if (stored.value(QStringLiteral("id")).toString() != r.params.value(QStringLiteral("id"))) continue;
      // A versioned rule is removed only as last read; an old server's unversioned rules need none.
      if (stored.contains(QStringLiteral("version"))) {
        const QByteArray match = r.header("If-Match");
        if (match.isEmpty())
          return Reply::problem(428, QStringLiteral("VELK-PRECONDITION-REQUIRED"), QStringLiteral("If-Match needed"));
        if (match != QStringLiteral("\"v%1\"").arg(stored.value(QStringLiteral("version")).toInt()).toLatin1())
          return Reply::problem(412, QStringLiteral("VELK-VERSION-MISMATCH"), QStringLiteral("Changed meanwhile"));
      }
      blocks->items.removeAt(i);
      Reply reply;
      reply.status = 204;
      return reply;
    }
    return Reply::problem(404, QStringLiteral("VELK-CALL-BLOCK-NOT-FOUND"), QStringLiteral("No such block"));
  });
});

}  // namespace
}  // namespace tarn::devserver
