// An agent's wrap-up codes and the dispositions of queue calls on the stand-in server.
//
//   GET /api/v1/me/agent/dispositions          {items: [{active, code, id, label, version}]}:
//        state "agent.dispositions" when set, else three codes ("sale", "callback" without a
//        label, "no_interest" inactive)
//   PUT /api/v1/me/agent/calls/:id/disposition {code, note (text or null), queue_id (null)}
//        -> {call_id, code, label, set_at, note?}; a code not in the list or a body without the
//        three keys: 422
//
// State (GET/POST /_control/state):
//   "agent.dispositions":          the codes, in place of the default ones
//   "agent.dispositions.fail":     n: the next n requests answer 500
//   "agent.dispositions.pending":  n: the next n writes answer 409 (the call is not wrapped up yet)
//   "agent.dispositions.set":      {call id: the body last written} (read-only)
#include "devserver/dev_server.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::devserver {
namespace {

QJsonArray codesOf(const QVariantMap& st) {
  const auto set = st.find(QStringLiteral("agent.dispositions"));
  if (set != st.end()) return QJsonArray::fromVariantList(set->toList());
  const auto code = [](const char* id, const char* c, const char* label, bool active) {
    return QJsonObject{{QStringLiteral("active"), active},
                       {QStringLiteral("code"), QString::fromUtf8(c)},
                       {QStringLiteral("id"), QString::fromUtf8(id)},
                       {QStringLiteral("label"), QString::fromUtf8(label)},
                       {QStringLiteral("version"), 1}};
  };
  return QJsonArray{code("d1", "sale", "Sale", true), code("d2", "callback", "", true),
                    code("d3", "no_interest", "No interest", false)};
}

// Counts one request off a "next n answer" state key; true while it lasts.
bool countDown(QVariantMap& st, const QString& key) {
  const int left = st.value(key).toInt();
  if (left <= 0) return false;
  st.insert(key, left - 1);
  return true;
}

const ModuleRegistry::Add kAgentDispositions([](DevServer& server) {
  DevServer* s = &server;
  server.addHandler(QStringLiteral("GET"), QStringLiteral("/api/v1/me/agent/dispositions"), [s](const Request&) {
    if (countDown(s->state(), QStringLiteral("agent.dispositions.fail")))
      return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Dispositions unavailable"));
    return Reply::json(QJsonObject{{QStringLiteral("items"), codesOf(s->state())}});
  });
  server.addHandler(
      QStringLiteral("PUT"), QStringLiteral("/api/v1/me/agent/calls/:id/disposition"), [s](const Request& r) {
        QVariantMap& st = s->state();
        if (countDown(st, QStringLiteral("agent.dispositions.fail")))
          return Reply::problem(500, QStringLiteral("VELK-INTERNAL"), QStringLiteral("Dispositions unavailable"));
        if (countDown(st, QStringLiteral("agent.dispositions.pending")))
          return Reply::problem(409, QStringLiteral("VELK-DISPOSITION-PENDING"), QStringLiteral("Not wrapped up yet"));
        const QJsonObject b = r.json();
        const QJsonValue note = b.value(QStringLiteral("note"));
        if (!b.value(QStringLiteral("code")).isString() || !(note.isNull() || note.isString()) ||
            !b.contains(QStringLiteral("note")) || !b.contains(QStringLiteral("queue_id")))
          return Reply::problem(422, QStringLiteral("VELK-DISPOSITION-INVALID"), QStringLiteral("Invalid disposition"));
        QString label;
        bool known = false;
        for (const QJsonValue& c : codesOf(st)) {
          if (c.toObject().value(QStringLiteral("code")) != b.value(QStringLiteral("code"))) continue;
          known = true;
          label = c.toObject().value(QStringLiteral("label")).toString();
        }
        if (!known)
          return Reply::problem(422, QStringLiteral("VELK-DISPOSITION-UNKNOWN"), QStringLiteral("Unknown code"));
        const QString callId = r.params.value(QStringLiteral("id"));
        QVariantMap written = st.value(QStringLiteral("agent.dispositions.set")).toMap();
        written.insert(callId, b.toVariantMap());
        st.insert(QStringLiteral("agent.dispositions.set"), written);
        QJsonObject reply{{QStringLiteral("call_id"), callId},
                          {QStringLiteral("code"), b.value(QStringLiteral("code"))},
                          {QStringLiteral("label"), label},
                          {QStringLiteral("agent_user_id"), r.user},
                          {QStringLiteral("set_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
        if (note.isString()) reply.insert(QStringLiteral("note"), note);
        return Reply::json(reply);
      });
});

}  // namespace
}  // namespace tarn::devserver
